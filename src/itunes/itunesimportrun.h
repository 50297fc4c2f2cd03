#pragma once

#include "itunes/itunestrack.h"

#include <QList>
#include <QObject>
#include <QString>

class SongStore;

// The iTunes import, with no window: reads the iTunes library file, marks
// every song as not in iTunes, then applies the tracks to the store in steps
// of the event loop, all as one step for Undo and one bulk change. The
// diagnostic lines go to standard output; the window learns how it went
// from the signals.
class ItunesImportRun : public QObject
{
    Q_OBJECT

public:
    ItunesImportRun(SongStore &store, const QString &stepName, QObject *parent = nullptr);

    // Starts the import of the file at path; false when it ended at once,
    // after refused(), having changed nothing.
    bool start(const QString &path);
    bool isRunning() const { return running; }

signals:
    // The file is not there (reason empty), or it could not be read: why,
    // with the line and column of a damaged file.
    void refused(const QString &path, const QString &reason);
    // Every track is in the store.
    void finished();

private:
    // One step: applies tracks while its time lasts.
    void processItunes();
    void finish();
    void abandon(const QString &path, const QString &reason);

    SongStore &store;
    QString stepName;
    bool running = false;
    QList<ItunesTrack> tracks;
    qsizetype nextTrack = 0;
};
