/*
 * Runs a music folder import without a window. start opens an Undo step and a bulk change on the
 * store and creates the scan job. processFolderScan then runs again and again from the event loop,
 * each time taking a time-limited batch of songs into the store. finish closes the step and change
 * and emits the signals. scan being non-null is what marks the import as running, and cancel, the
 * destructor and a second start all check it.
 */
#include "folders/folderimportrun.h"

#include "folders/musicfolders.h"
#include "library/songstore.h"
#include "table/paintbreaks.h"
#include "table/timedbatches.h"

#include <QTimer>
#include <iostream>

FolderImportRun::FolderImportRun(SongStore &store, const MusicSources *sources, QObject *parent)
    : MusicSourceImport(parent), store(store), sources(sources)
{}

FolderImportRun::~FolderImportRun()
{
    // Destroying the run mid-scan stops the worker before the job itself is destroyed.
    if (scan)
        scan->cancel();
}

QString FolderImportRun::name() { return QStringLiteral("Music Folder Import"); }

bool FolderImportRun::isAvailable() const { return !rememberedMusicFolders().isEmpty(); }

QString FolderImportRun::inSourceHeader() const { return tr("In Folders"); }

bool FolderImportRun::importWhole()
{
    if (isRunning()) {
        // A whole-source import already under way counts as success, so the caller treats it as
        // started. An import of only some folders gives refused() and false.
        if (!wholeSource)
            emit refused(tr("Wait for the music folder import to end, then try again."));
        return wholeSource;
    }
    start(rememberedMusicFolders(), true);
    return true;
}

void FolderImportRun::start(const QStringList &paths, bool whole)
{
    // A start during a running scan is ignored, and its paths are dropped.
    if (scan)
        return;
    wholeSource = whole;
    // These are reset so that counts() and keptBpms() describe only this run.
    lastCounts = ScanCounts();
    kept.clear();
    // This is true only when the sources' current import is this object, and it stays fixed for
    // the whole run.
    inMusicSource = sources && sources->current() == this;
    emit started();
    store.beginStep(name());
    store.beginBulkChange();
    // Only a whole-source import into the current music source first sets every record's flag to
    // "0". Songs found again get "1" from importFolderSong, so songs that are gone from the
    // folders stay "0".
    if (wholeSource && inMusicSource) {
        PaintBreaks breaks;
        store.changeEach([](DBelement &record) { record.setItunes(QStringLiteral("0")); },
                         [&breaks] { breaks.take(); });
    }
    scan = std::make_unique<FolderScanJob>(paths);
    // The first step is queued on the event loop, so start returns right after started().
    QTimer::singleShot(0, this, &FolderImportRun::processFolderScan);
}

void FolderImportRun::processFolderScan()
{
    if (!scan)
        return;
    bool more = false;
    {
        // The step's songs reach the table as one change.
        SongStore::Batch batch(store);
        more = TimedBatches::run(
            TimedBatches::importStepMs,
            [this] { return !songs.empty() || scan->takeSongs(songs, TimedBatches::batchSize) > 0; },
            [this] {
                const FoundSong &song = songs.front();
                // A KeptBpm comes back only when the file's BPM differs from the one the library
                // kept, and it is stored with the song's path.
                if (const std::optional<KeptBpm> bpm = importFolderSong(store, song, inMusicSource))
                    kept.emplace_back(song.path, *bpm);
                songs.pop_front();
            });
    }
    // The import ends only when this step left no work and the scan reports done(). Otherwise
    // another step is scheduled.
    if (!more && scan->done()) {
        finish(false);
        return;
    }
    emit progressed(scan->filesSeen());
    // While the walk has found nothing new, the next look comes a moment
    // later rather than at once.
    QTimer::singleShot(more ? 0 : 5, this, &FolderImportRun::processFolderScan);
}

void FolderImportRun::cancel()
{
    if (scan)
        finish(true);
}

void FolderImportRun::finish(bool cancelled)
{
    // After the move, scan is null, so isRunning() is already false when finished() is emitted.
    // The local job is destroyed when finish returns.
    scan->cancel();
    // The worker ends within one file of being cancelled; the job waits for
    // it a moment at most.
    const std::unique_ptr<FolderScanJob> job = std::move(scan);
    songs.clear();
    // A cancelled run reports empty counts.
    lastCounts = cancelled ? ScanCounts() : job->counts();
    // The bulk change and the Undo step opened in start are closed in the reverse order.
    store.endBulkChange();
    store.endStep();
    if (!cancelled) {
        std::cout << "Folder import: " << lastCounts.songs << " songs in " << lastCounts.files << " files; passed over "
                  << lastCounts.unreadableFiles << " unreadable files, " << lastCounts.unreadableFolders
                  << " unreadable folders, " << lastCounts.loops << " links that loop, " << lastCounts.unkeepableNames
                  << " names that cannot be kept" << std::endl;
    }
    emit finished(cancelled);
    // Whoever waits for the music source goes on, with what there is.
    if (wholeSource)
        emit sourceImported();
}
