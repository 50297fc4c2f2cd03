#pragma once

#include "library/libraryfilereader.h"

#include <QObject>
#include <QString>
#include <QStringList>

class SongStore;

// Reading a library file into a store, with no window: the store is emptied,
// the whole file is checked, then its records go in 20 nodes per step of the
// event loop, as one bulk change. The diagnostic lines go to standard output;
// the window learns how it went from the signals.
class LibraryFileLoad : public QObject
{
    Q_OBJECT

public:
    explicit LibraryFileLoad(SongStore &store, QObject *parent = nullptr);

    // Starts reading fileName; false when nothing was read, after refused().
    // The first batch is applied before it returns, and a file without
    // records is read completely by then.
    bool start(const QString &fileName);
    bool loadingFile() const { return loading; }

    // One step: applies the next batch, or ends the read when every node has
    // been applied.
    void loadDOM();

signals:
    // The file checked out; its records are about to go in.
    void started();
    // The file could not be read, and why (with the line and column of a
    // damaged file); the store is left empty.
    void refused(const QString &fileName, const QString &reason);
    // Every record is in the store. bpmsCleared songs had a BPM outside the
    // bounds, now none; the first few are named in clearedTitles.
    void finished(const QString &fileName, int bpmsCleared, const QStringList &clearedTitles);

private:
    void finish();

    SongStore &store;
    bool loading = false;
    LibraryFileReader fileReader;
    // Index of the next root child node to apply.
    int fileElementIndex = 0;
    // The first batch runs inside start itself, one batch and no more.
    bool inFirstBatch = false;
    QString fileName;
    int bpmsCleared = 0;
    QStringList bpmClearedTitles;
};
