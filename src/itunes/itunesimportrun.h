#pragma once

#include "itunes/itunestrack.h"
#include "library/musicsourceimport.h"

#include <QList>
#include <QString>

class SongStore;

// Where the user's iTunes library file is.
QString itunesLibraryFileName();

// The iTunes import, with no window: reads the iTunes library file, marks
// every song as not in iTunes, then applies the tracks to the store in steps
// of the event loop, all as one step for Undo and one bulk change. The
// diagnostic lines go to standard output; the window learns how it went
// from the signals, sourceImported() once every track is in the store.
class ItunesImportRun : public MusicSourceImport
{
    Q_OBJECT

public:
    ItunesImportRun(SongStore &store, const QString &stepName, QObject *parent = nullptr);

    bool isAvailable() const override;
    QString inSourceHeader() const override;
    bool importWhole() override;

    // Starts the import of the file at path; false when it ended at once,
    // after refused(), having changed nothing.
    bool start(const QString &path);
    bool isRunning() const { return running; }

signals:
    // The file is being read.
    void started();
    // The file is not there (reason empty), or it could not be read: why,
    // with the line and column of a damaged file.
    void refused(const QString &path, const QString &reason);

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
