#include "app/tagdesk.h"
#include "app/columnmenu.h"
#include "app/emptylibraryhint.h"
#include "library/globals.h"
#include "library/songhistory.h"
#include "library/songstore.h"
#include "table/columns.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSettings>
#include <algorithm>
#include <cstdio>

Tagdesk::Tagdesk(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);
    connect(actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(convertCancelButton, &QPushButton::pressed, this, &Tagdesk::handleUserWantCancel);
    convertProgressBar->hide();

    SongStore &store = SongStore::library();
    libraryModel = new LibraryModel(store, this);
    filterModel = new LibraryFilterModel(*libraryModel, store, this);
    tableWidget->setModel(filterModel);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    setUpColumnWidths(tableWidget);
    addColumnMenu(tableWidget);
    tableWidget->sortByColumn(ColumnTitle, Qt::AscendingOrder);
    new EmptyLibraryHint(*libraryModel, *tableWidget);

    // Every BPM that reaches the table is checked, whoever set it.
    connect(&store, &SongStore::songsShown, this, &Tagdesk::bpmRangeCheck);
    connect(&store, &SongStore::songsChanged, this, &Tagdesk::bpmRangeCheck);
    connect(tableWidget, &QTableView::doubleClicked, this, &Tagdesk::saveOn);

    connect(actionOpen_File, &QAction::triggered, this, &Tagdesk::openFile);
    connect(actionSave_File, &QAction::triggered, this, &Tagdesk::saveFile);
    connect(actionNew_File, &QAction::triggered, this, &Tagdesk::newFile);
    connect(actionFrom_iTunes, &QAction::triggered, this, &Tagdesk::from_iTunesSync);
    connect(actionDelete, &QAction::triggered, this, &Tagdesk::deleteEdit);
    connect(actionMerge, &QAction::triggered, this, &Tagdesk::mergeEdit);
    connect(actionBeatFind, &QAction::triggered, this, &Tagdesk::BeatFind);
    setUpHistory();
    setUpFileLoad();
    setUpBeatFind();
    setUpItunesImport();
    setUpFolderImport();
    setUpMusicSources();
    setUpProblems();
    setUpLevelCommands();
    setUpLocking();
    setUpTagWriting();
    setUpFilterBar();
    setUpLists();
    setUpTapping();
    setUpListening();
    connect(actionFrom_Music_Folder, &QAction::triggered, this, &Tagdesk::fromMusicFolder);
    connect(actionItunes_Music_Folder, &QAction::triggered, this, &Tagdesk::whereItunesSongsAre);
    connect(actionExport_Playlist, &QAction::triggered, this, &Tagdesk::exportPlaylist);

    // Imports asked for while a library file was being read wait for its end.
    connect(this, &Tagdesk::loadFileDone, this, &Tagdesk::startPendingImports);
    setAcceptDrops(true);
    showMusicSourceColumn();
}

// A child of the BPM analysis run must not outlive the window, nor its WAV
// file. The library is the window's: it goes with it.
Tagdesk::~Tagdesk()
{
    // What ends with the window is no step to undo.
    if (SongStore::library().stepKeeper() == history)
        SongStore::library().setStepKeeper(nullptr);
    stopAnalysisRun();
    SongStore::library().abandonBulkChanges();
    SongStore::library().clear();
}

std::vector<std::string> Tagdesk::selectedSongKeys() const
{
    std::vector<std::string> keys;
    for (const QModelIndex &index : tableWidget->selectionModel()->selectedIndexes()) {
        if (index.column() != ColumnPersistentID)
            continue;
        if (const Song *song = filterModel->songAt(index.row()))
            keys.push_back(song->first);
    }
    return keys;
}

// The model's rows are the view's, in its order: a filter put between them
// would be walked here instead.
std::vector<std::string> Tagdesk::shownSongKeys() const
{
    std::vector<std::string> keys;
    const int rows = filterModel->rowCount();
    keys.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        if (const Song *song = filterModel->songAt(row))
            keys.push_back(song->first);
    }
    return keys;
}

void Tagdesk::quit()
{
    std::fputs("quit pressed\n", stdout);
    QCoreApplication::quit();
}

namespace {

const QString tableStateKey = QStringLiteral("tableHeaderState");
// How many columns the kept state knew: Qt shows a column added since then,
// which should start hidden or shown as it does for a new user. A state kept
// before this was saved knew the columns up to Location.
const QString tableColumnsKey = QStringLiteral("tableColumnCount");
constexpr int columnsBeforeTheCountWasKept = ColumnLocation + 1;
const QString geometryKey = QStringLiteral("windowGeometry");

} // namespace

void Tagdesk::restoreViewState()
{
    const QSettings settings;
    restoreGeometry(settings.value(geometryKey).toByteArray());
    QHeaderView *header = tableWidget->horizontalHeader();
    if (!header->restoreState(settings.value(tableStateKey).toByteArray()))
        return;
    const int knownColumns = settings.value(tableColumnsKey, columnsBeforeTheCountWasKept).toInt();
    for (int column = std::max(knownColumns, 0); column < ColumnCount; ++column)
        tableWidget->setColumnHidden(column, !columns[column].shownAtFirst);
    tableWidget->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void Tagdesk::saveViewState() const
{
    QSettings settings;
    settings.setValue(geometryKey, saveGeometry());
    settings.setValue(tableStateKey, tableWidget->horizontalHeader()->saveState());
    settings.setValue(tableColumnsKey, int(ColumnCount));
}
