#pragma once

#include "folders/folderscanjob.h"
#include "folders/foldersongimport.h"

#include <QObject>
#include <QStringList>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class SongStore;

// The import of music folders and audio files, with no window: a scan on its
// worker thread, and the songs it finds applied to the store a batch per
// step of the event loop, all as one step for Undo and one bulk change. An
// import of the whole music source first marks every song as not in it.
class FolderImportRun : public QObject
{
    Q_OBJECT

public:
    explicit FolderImportRun(SongStore &store, QObject *parent = nullptr);
    ~FolderImportRun() override;

    // The import's name in Undo and in the Problems window.
    static QString name();

    // Starts importing paths; wholeSource: these are the remembered music
    // folders, the user's music source.
    void start(const QStringList &paths, bool wholeSource);
    // Ends the import at once; finished(true) follows.
    void cancel();
    bool isRunning() const { return scan != nullptr; }
    bool importsWholeSource() const { return wholeSource; }

    // What the last import found and passed over; nothing for a cancelled one.
    const ScanCounts &counts() const { return lastCounts; }
    // Songs whose file's BPM tag differs from the BPM the library kept.
    const std::vector<std::pair<QString, KeptBpm>> &keptBpms() const { return kept; }

signals:
    // Every file seen so far, songs or not.
    void progressed(qint64 filesSeen);
    void finished(bool cancelled);

private:
    void processFolderScan();
    void finish(bool cancelled);

    SongStore &store;
    std::unique_ptr<FolderScanJob> scan;
    // Taken from the scan, not applied yet.
    std::deque<FoundSong> songs;
    bool wholeSource = false;
    bool inMusicSource = false;
    ScanCounts lastCounts;
    std::vector<std::pair<QString, KeptBpm>> kept;
};
