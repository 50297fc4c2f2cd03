/*
 * Imports music folders through FolderImportRun, showing progress and a Cancel button in the
 * status bar. A request made while a library file is loading is queued in pendingMusicPaths, and
 * startPendingImports starts it later, also resuming any wait for the music source. On finishing,
 * the counts become a status summary, passed-over files and BPM disagreements go to the problem
 * list, and folderImportDone is emitted.
 */
#include "app/messagetimes.h"
#include "app/tagdesk.h"
#include "folders/folderimportrun.h"
#include "folders/musicfolders.h"
#include "library/libraryfileload.h"
#include "library/songstore.h"
#include "table/problemlist.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>

namespace {

// Zero or a negative BPM is shown as "none".
QString bpmText(int bpm) { return bpm > 0 ? QString::number(bpm) : QStringLiteral("none"); }

// One Problem for each passed-over item, then one for each kept BPM, all under the import's name;
// a file saying 128 against a library BPM of 0 gives "file says 128, library keeps none".
QList<Problem> folderImportProblems(const std::vector<PassedOver> &passedOver,
                                    const std::vector<std::pair<QString, KeptBpm>> &keptBpms)
{
    QList<Problem> found;
    found.reserve(qsizetype(passedOver.size() + keptBpms.size()));
    for (const PassedOver &item : passedOver)
        found.append(Problem{FolderImportRun::name(), item.path, item.reason});
    for (const auto &[path, kept] : keptBpms)
        found.append(Problem{
            FolderImportRun::name(), path,
            QStringLiteral("file says %1, library keeps %2").arg(bpmText(kept.fileBpm), bpmText(kept.libraryBpm))});
    return found;
}

} // namespace

void Tagdesk::setUpFolderImport()
{
    folderImportRun = new FolderImportRun(SongStore::library(), &musicSources, this);
    connect(folderImportRun, &FolderImportRun::started, this, [this] {
        modified = true;
        // A timeout of 0 keeps the message until another replaces it.
        statusbar->showMessage(tr("Importing music folders"), 0);
        // The button is made on the first start, parented to the status bar, and reused on later
        // starts.
        if (!folderCancelButton) {
            folderCancelButton = new QPushButton(tr("Cancel"), statusbar);
            folderCancelButton->setObjectName(QStringLiteral("folderCancelButton"));
            connect(folderCancelButton, &QPushButton::clicked, this, &Tagdesk::cancelFolderImport);
            statusbar->addPermanentWidget(folderCancelButton);
        }
        folderCancelButton->show();
    });
    connect(folderImportRun, &FolderImportRun::refused, this,
            [this](const QString &reason) { statusbar->showMessage(reason, summaryMessageMs); });
    connect(folderImportRun, &FolderImportRun::progressed, this, [this](qint64 filesSeen) {
        statusbar->showMessage(tr("Importing music folders: %1 files so far").arg(filesSeen), 0);
    });
    connect(folderImportRun, &FolderImportRun::finished, this, &Tagdesk::finishFolderImport);
}

void Tagdesk::fromMusicFolder()
{
    const QStringList folders = rememberedMusicFolders();
    const QString start = folders.isEmpty() ? QDir::homePath() : folders.last();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("From Music Folder"), start);
    if (folder.isEmpty())
        return;
    rememberMusicFolder(folder);
    importMusicPaths({folder});
}

void Tagdesk::importMusicPaths(const QStringList &paths)
{
    // Only one import runs at a time; a request during one is dropped, not queued.
    if (folderImportRun->isRunning())
        return;
    // A library file being read would empty the library under the import.
    if (fileLoad->loadingFile()) {
        pendingMusicPaths << paths;
        return;
    }
    // The import starts at once when no library file is loading.
    folderImportRun->start(paths, false);
}

void Tagdesk::cancelFolderImport() { folderImportRun->cancel(); }

void Tagdesk::startPendingImports()
{
    // exchange empties the queue before importing, so paths queued again during the call are kept;
    // a waiting source import then goes on through musicSourceImported.
    if (!pendingMusicPaths.isEmpty())
        importMusicPaths(std::exchange(pendingMusicPaths, {}));
    // Whoever waited for the music source goes on, with what there is, even
    // when its import could not start.
    if (std::exchange(sourceImportPending, false) && importMusicSource() != 0)
        emit musicSourceImported();
}

void Tagdesk::finishFolderImport(bool cancelled)
{
    if (folderCancelButton)
        folderCancelButton->hide();
    if (cancelled) {
        statusbar->showMessage(tr("Music folder import cancelled"), summaryMessageMs);
    } else {
        const ScanCounts &counts = folderImportRun->counts();
        const auto &keptBpms = folderImportRun->keptBpms();
        // Unreadable files and folders, loops and unkeepable names together count as passed over.
        const qint64 passedOver =
            counts.unreadableFiles + counts.unreadableFolders + counts.loops + counts.unkeepableNames;
        // Three songs, two passed over and one differing BPM give "Music folders imported: 3
        // songs, 2 passed over, 1 file's BPM differs from the library's".
        const QString songs = counts.songs == 1 ? tr("Music folders imported: 1 song")
                                                : tr("Music folders imported: %1 songs").arg(counts.songs);
        QString message = songs + tr(", %1 passed over").arg(passedOver);
        if (!keptBpms.empty())
            message += keptBpms.size() == 1 ? tr(", 1 file's BPM differs from the library's")
                                            : tr(", %1 files' BPMs differ from the library's").arg(keptBpms.size());
        statusbar->showMessage(message, summaryMessageMs);
        problems->add(folderImportProblems(counts.passedOver, keptBpms));
    }
    // The column is shown whether or not the import was cancelled.
    showMusicSourceColumn();
    // Only a finished whole-source import counts as the source being loaded, which lets BeatFind
    // skip its own import.
    if (folderImportRun->importsWholeSource() && !cancelled)
        itunesLoaded = true;
    emit folderImportDone();
}
