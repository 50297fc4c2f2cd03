#pragma once

#include "folders/folderscanjob.h"
#include "folders/foldersongimport.h"
#include "library/musicsourceimport.h"

#include <QStringList>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class SongStore;

// The import of music folders and audio files, with no window: a scan on its
// worker thread, and the songs it finds applied to the store a batch per
// step of the event loop, all as one step for Undo and one bulk change. An
// import of the remembered music folders, the user's music source, first
// marks every song as not in it and ends with sourceImported().
class FolderImportRun : public MusicSourceImport
{
    Q_OBJECT

public:
    // sources: whether the folders are the user's music source (null: never).
    explicit FolderImportRun(SongStore &store, const MusicSources *sources = nullptr, QObject *parent = nullptr);
    ~FolderImportRun() override;

    // The import's name in Undo and in the Problems window.
    static QString name();

    bool isAvailable() const override;
    QString inSourceHeader() const override;
    // An import of the whole source under way serves as well; an import of
    // some folders under way is refused.
    bool importWhole() override;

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
    // An import began; the store's step for Undo is about to open.
    void started();
    // Every file seen so far, songs or not.
    void progressed(qint64 filesSeen);
    void finished(bool cancelled);
    // importWhole() could not start, and why.
    void refused(const QString &reason);

private:
    void processFolderScan();
    void finish(bool cancelled);

    SongStore &store;
    const MusicSources *sources;
    std::unique_ptr<FolderScanJob> scan;
    // Taken from the scan, not applied yet.
    std::deque<FoundSong> songs;
    bool wholeSource = false;
    bool inMusicSource = false;
    ScanCounts lastCounts;
    std::vector<std::pair<QString, KeptBpm>> kept;
};
