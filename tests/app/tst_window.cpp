/*
 * Checks the main window as it is built and as it reacts to the library: menus, shortcuts and
 * titles, the table's columns, widths and sort, the header's column menu, the empty-library hint,
 * the view state kept in QSettings (also one kept with fewer columns), the save prompt on Quit,
 * and how libraryModel rows follow SongStore records. Each test gets a new Tagdesk from init;
 * songs enter through showSong, which edits a record and then gives it a row.
 */
#include "windowform.h"
#include "librarysongs.h"
#include "table/columns.h"
#include "library/globals.h"
#include "app/columnmenu.h"
#include "app/tagdesk.h"
#include "dialoganswerer.h"
#include "testenvironment.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardItemModel>

namespace {

// Keeps the menu order, so the comparisons below check order as well as content.
QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *action : actions)
        texts << action->text();
    return texts;
}

// A song with a row in the table.
void showSong(const QString &id, const QString &title, const QString &bpm = QString())
{
    editSong(id, [&](DBelement &record) {
        record.setPersistentID(id);
        record.setTitle(title);
        // The default argument is a null string, so a BPM is set only when the caller passes one;
        // an empty but non-null string would still be set.
        if (!bpm.isNull())
            record.setBPM(bpm);
    });
    // setupRow is what makes the record appear in libraryModel.
    SongStore::library().setupRow(libraryKey(id));
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<Tagdesk> window;

private slots:
    void init() { window = std::make_unique<Tagdesk>(); }
    void cleanup() { window.reset(); }

    void menusHoldTheirCommands()
    {
        QCOMPARE(actionTexts(window->menuBar()->actions()), QStringList({"File", "Sync", "Edit", "Lists"}));
        QCOMPARE(actionTexts(windowForm(window).menuFile->actions()),
                 QStringList({"Open File", "Save File", "New File", "Quit", "Export Playlist..."}));
        QCOMPARE(actionTexts(windowForm(window).menuSync->actions()),
                 QStringList({"From iTunes", "From Music Folder...", "Where iTunes Songs Are..."}));
        QCOMPARE(actionTexts(windowForm(window).menuEdit->actions()),
                 QStringList({"Delete", "Merge", "BeatFind", "Double BPM", "Halve BPM", "Use Alternative BPM",
                              "BPM Range...", "Write BPM to Files", "Write BPM to Files after BeatFind", "BPM x 3/2",
                              "BPM x 2/3", "Lock BPM", "Undo", "Redo", "Problems...", "Tap BPM", "Listen",
                              "Listen to Alternative"}));
        for (QMenu *menu : {windowForm(window).menuFile, windowForm(window).menuSync, windowForm(window).menuEdit})
            QVERIFY(!menu->actions().contains(windowForm(window).actionEdit));
        QCOMPARE(windowForm(window).actionQuit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(windowForm(window).actionOpen_File->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(windowForm(window).actionSave_File->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(windowForm(window).actionUndo->shortcut(), QKeySequence::fromString(QStringLiteral("Ctrl+Z")));
        QCOMPARE(windowForm(window).actionRedo->shortcut(), QKeySequence::fromString(QStringLiteral("Ctrl+Shift+Z")));
        QCOMPARE(windowForm(window).actionDelete->shortcut(), QKeySequence(QStringLiteral("Del")));
        QCOMPARE(windowForm(window).actionDouble_BPM->shortcut(), QKeySequence(QStringLiteral("Ctrl+Up")));
        QCOMPARE(windowForm(window).actionHalve_BPM->shortcut(), QKeySequence(QStringLiteral("Ctrl+Down")));
        QCOMPARE(windowForm(window).actionUse_Alternative_BPM->shortcut(), QKeySequence(QStringLiteral("Ctrl+Right")));
        QCOMPARE(windowForm(window).actionLock_BPM->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
        // Lock BPM is a toggle, so it can show whether the selection is locked.
        QVERIFY(windowForm(window).actionLock_BPM->isCheckable());
        QCOMPARE(windowForm(window).actionMerge->whatsThis(), QStringLiteral("merge potential dups"));
        QCOMPARE(window->windowTitle(), QStringLiteral("BPM-Velmora"));
    }

    void freshTableShowsTenColumnsSortedByTitle()
    {
        QTableView *table = windowForm(window).tableWidget;
        QCOMPARE(table->objectName(), QStringLiteral("tableWidget"));
        // The view shows the library through the filter bar's model.
        QCOMPARE(table->model(), window->filterModel);
        QCOMPARE(window->filterModel->sourceModel(), window->libraryModel);
        // Header texts are read through the view's own model, the filter model, which has to pass
        // them on from libraryModel.
        QStringList headers;
        for (int column = 0; column < table->model()->columnCount(); ++column)
            headers << table->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 QStringList({"Title", "BPM", "Artist", "Album Title", "Genre", "Album Artist", "Composer", "iTunes",
                              "iPhone", "PersistentID", "Location", "Length", "Confidence"}));
        // Columns beyond the first ten wait until the user asks for them.
        for (int column = 0; column < table->model()->columnCount(); ++column)
            QCOMPARE(table->isColumnHidden(column), column >= ColumnLocation);
        // No song has been given a row yet, so the table is empty.
        QCOMPARE(table->model()->rowCount(), 0);
        QVERIFY(table->isSortingEnabled());
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), ColumnTitle);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        // Widths are in pixels, given only for Title and BPM.
        QCOMPARE(table->horizontalHeader()->sectionSize(ColumnTitle), 200);
        QCOMPARE(table->horizontalHeader()->sectionSize(ColumnBpm), 60);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(windowForm(window).convertCancelButton->maximumWidth(), 100);
    }

    // The header's menu lists every column; a click shows or hides one, and
    // the last shown column stays.
    void headerMenuShowsAndHidesColumns()
    {
        showSong("1", "Song");
        // The location is set after the row exists, so the cell checked below shows a later edit.
        editSong("1", [](DBelement &record) { record.setLocation(QStringLiteral("/music/song.mp3")); });
        QTableView *table = windowForm(window).tableWidget;
        {
            QMenu menu;
            // The menu gets one action per column, in column order, checked when the column is
            // shown.
            fillColumnMenu(menu, table);
            QCOMPARE(menu.actions().size(), int(ColumnCount));
            QAction *location = menu.actions().at(ColumnLocation);
            QCOMPARE(location->text(), QStringLiteral("Location"));
            QVERIFY(!location->isChecked());
            // Triggering the unchecked Location entry shows the column; the block then destroys
            // the menu.
            location->trigger();
        }
        QVERIFY(!table->isColumnHidden(ColumnLocation));
        QCOMPARE(cellText(table->model(), 0, ColumnLocation), QStringLiteral("/music/song.mp3"));
        // Hides every column but Location, so that column is the last one shown.
        for (int column = 0; column < ColumnCount; ++column)
            table->setColumnHidden(column, column != ColumnLocation);
        QMenu menu;
        fillColumnMenu(menu, table);
        QVERIFY(menu.actions().at(ColumnLocation)->isChecked());
        // The last shown column's entry is disabled so it cannot be hidden; Title, which is
        // hidden, can still be turned on.
        QVERIFY(!menu.actions().at(ColumnLocation)->isEnabled());
        QVERIFY(menu.actions().at(ColumnTitle)->isEnabled());
    }

    // An empty library says, in the table's place, how to get music in; a
    // filter that hides every song does not.
    void emptyLibraryShowsHowToAddMusic()
    {
        auto *hint = window->findChild<QLabel *>(QStringLiteral("emptyLibraryHint"));
        QVERIFY(hint);
        // The window is never shown, so visibility is judged relative to the window.
        QVERIFY(hint->isVisibleTo(window.get()));
        for (const char *way : {"From Music Folder...", "drop a folder", "From iTunes"})
            QVERIFY2(hint->text().contains(QLatin1String(way)), way);
        showSong("1", "Song");
        QVERIFY(!hint->isVisibleTo(window.get()));
        windowForm(window).filterBar->setText(QStringLiteral("no such song"));
        // The filter may apply later, so the row count is polled.
        QTRY_COMPARE(window->filterModel->rowCount(), 0);
        QVERIFY(!hint->isVisibleTo(window.get()));
        // Emptying the store, not the filter, is what brings the hint back.
        SongStore::library().clear();
        QVERIFY(hint->isVisibleTo(window.get()));
    }

    // The sort and the column widths the user left are there at the next start.
    void viewStateIsKeptForTheNextSession()
    {
        windowForm(window).tableWidget->sortByColumn(ColumnBpm, Qt::DescendingOrder);
        windowForm(window).tableWidget->setColumnWidth(ColumnArtist, 222);
        windowForm(window).tableWidget->setColumnHidden(ColumnLocation, false);
        windowForm(window).tableWidget->setColumnHidden(ColumnComposer, true);
        // Writes the sort, widths and hidden columns to QSettings, where a second Tagdesk reads
        // them.
        window->saveViewState();
        Tagdesk next;
        next.restoreViewState();
        const QHeaderView *header = windowForm(next).tableWidget->horizontalHeader();
        QCOMPARE(header->sortIndicatorSection(), int(ColumnBpm));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(windowForm(next).tableWidget->columnWidth(ColumnArtist), 222);
        QVERIFY(!windowForm(next).tableWidget->isColumnHidden(ColumnLocation));
        QVERIFY(windowForm(next).tableWidget->isColumnHidden(ColumnComposer));
        // A column the user showed stays shown, the last one included.
        windowForm(window).tableWidget->setColumnHidden(ColumnLength, false);
        // Location and Length are both shown now, and the third window must keep both.
        window->saveViewState();
        Tagdesk third;
        third.restoreViewState();
        QVERIFY(!windowForm(third).tableWidget->isColumnHidden(ColumnLength));
        // Removes the keys written here so later tests start from the default view.
        for (const char *key : {"tableHeaderState", "tableColumnCount", "windowGeometry"})
            QSettings().remove(QLatin1String(key));
    }

    // A view kept by a version with fewer columns still gives its sort and
    // columns back; a column it did not know starts as a new user's does.
    void viewStateOfFewerColumnsIsKept()
    {
        // ColumnLength as the count gives a model whose last column is Location, so the saved
        // header state knows nothing of Length or anything after it.
        QStandardItemModel older(0, ColumnLength);
        QTableView table;
        table.setModel(&older);
        table.setSortingEnabled(true);
        table.sortByColumn(ColumnBpm, Qt::DescendingOrder);
        table.setColumnHidden(ColumnComposer, true);
        // Only the header state is stored; a column count is not, so the window must work with the
        // state alone.
        QSettings().setValue(QStringLiteral("tableHeaderState"), table.horizontalHeader()->saveState());
        Tagdesk next;
        next.restoreViewState();
        const QHeaderView *header = windowForm(next).tableWidget->horizontalHeader();
        QCOMPARE(header->count(), int(ColumnCount));
        QCOMPARE(header->sortIndicatorSection(), int(ColumnBpm));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QVERIFY(windowForm(next).tableWidget->isColumnHidden(ColumnComposer));
        // Location was shown in the older header and stays shown.
        QVERIFY(!windowForm(next).tableWidget->isColumnHidden(ColumnLocation));
        // Length was not in the older header and stays hidden, as in a new window.
        QVERIFY(windowForm(next).tableWidget->isColumnHidden(ColumnLength));
        QSettings().remove(QStringLiteral("tableHeaderState"));
    }

    void quitClosesThroughTheCloseHandler()
    {
        window->show();
        // Marking the library modified makes Quit ask about saving.
        window->modified = true;
        DialogAnswerer answerer;
        // Cancel must stop the close, so the window is still visible afterwards.
        answerer.messageBox(QMessageBox::Cancel);
        windowForm(window).actionQuit->trigger();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, QStringLiteral("Do you want to Save before quiting?"));
        QVERIFY(window->isVisible());
    }

    void rowShowsTheRecord()
    {
        showSong(QStringLiteral("5"), QStringLiteral("Song"), QStringLiteral("120"));
        const LibraryModel *model = window->libraryModel;
        QCOMPARE(model->rowCount(), 1);
        for (int column = 0; column < ColumnCount; ++column)
            QCOMPARE(model->index(0, column).data(), librarySong(QStringLiteral("5")).value(columns[column].field));
        QVERIFY(librarySong(QStringLiteral("5")).isShown());
        // A change to the record shows at once.
        editSong(QStringLiteral("5"), [](DBelement &record) { record.setTitle(QStringLiteral("Renamed")); });
        QCOMPARE(cellText(model, 0, ColumnTitle), QStringLiteral("Renamed"));
        // Of the columns checked, only BPM can be edited, yet every row can still be selected.
        QVERIFY(!(model->flags(model->index(0, ColumnTitle)) & Qt::ItemIsEditable));
        QVERIFY(!(model->flags(model->index(0, ColumnPersistentID)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, ColumnBpm)) & Qt::ItemIsEditable);
        QVERIFY(model->flags(model->index(0, ColumnTitle)) & Qt::ItemIsSelectable);
    }

    void emptyRecordGetsEmptyCellsAndBpmZero()
    {
        // A record with no fields set; its row is row 0, since it is the only one.
        editSong(QStringLiteral("x"), [](DBelement &) {});
        SongStore::library().setupRow("x");
        // An unset BPM shows as the integer 0 rather than an empty cell.
        QCOMPARE(window->libraryModel->index(0, ColumnBpm).data(Qt::DisplayRole), QVariant(0));
        QVERIFY(cellText(window->libraryModel, 0, ColumnTitle).isEmpty());
        QVERIFY(cellText(window->libraryModel, 0, ColumnIphone).isEmpty());
    }

    void shownRecordKeepsItsRow()
    {
        showSong(QStringLiteral("1"), QStringLiteral("A"));
        // A second setupRow for a record that already has a row does not add another.
        SongStore::library().setupRow("1");
        QCOMPARE(window->libraryModel->rowCount(), 1);
    }

    void newRowMovesToItsSortedPlace()
    {
        // Added in the order Beta, Gamma, Alpha; the sort by Title moves Alpha to the top,
        // possibly after a delay, hence the polling.
        showSong(QStringLiteral("1"), QStringLiteral("Beta"));
        showSong(QStringLiteral("2"), QStringLiteral("Gamma"));
        showSong(QStringLiteral("3"), QStringLiteral("Alpha"));
        QTRY_COMPARE(cellText(window->libraryModel, 0, ColumnTitle), QStringLiteral("Alpha"));
        QCOMPARE(cellText(window->libraryModel, 2, ColumnTitle), QStringLiteral("Gamma"));
    }

    void removedRecordTakesItsRow()
    {
        showSong(QStringLiteral("1"), QStringLiteral("Gone"));
        showSong(QStringLiteral("2"), QStringLiteral("Stays"));
        // Removing a record from the store takes its row with it, and the rows after it move up.
        SongStore::library().remove("1");
        QCOMPARE(window->libraryModel->rowCount(), 1);
        QCOMPARE(cellText(window->libraryModel, 0, ColumnTitle), QStringLiteral("Stays"));
    }
};

VELMORA_TEST_MAIN(TestWindow)
#include "tst_window.moc"
