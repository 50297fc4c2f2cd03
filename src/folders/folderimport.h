#pragma once

#include "folders/folderscanjob.h"
#include "folders/foldersongimport.h"

#include <QStringList>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// Importing music folders: a scan on its worker thread, its songs applied a
// batch per step on the GUI thread.
struct FolderImport
{
    std::unique_ptr<FolderScanJob> folderScan;
    // Taken from the scan, not applied yet.
    std::deque<FoundSong> folderSongs;
    bool wholeSource = false;
    // Songs whose file's BPM tag differs from the BPM the library kept.
    std::vector<std::pair<QString, KeptBpm>> keptBpms;
    // Folders and files waiting for a library file read to end.
    QStringList pendingMusicPaths;
    bool pendingWholeSource = false;
};
