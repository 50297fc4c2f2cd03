/*
 * Runs the iTunes import without a window. start opens an Undo step and a bulk change, then reads
 * the whole library file in time slices. It abandons on a refusal or a parse error; otherwise it
 * clears every record's iTunes flag and hands the tracks to processItunes. processItunes applies
 * them in timed batches, each step queued on the event loop, until finish closes the step and
 * emits sourceImported(). Both finish and abandon clear running and close what start opened.
 */
#include "itunes/itunesimportrun.h"

#include "itunes/ituneslibraryreader.h"
#include "itunes/itunestrackimport.h"
#include "library/regularfile.h"
#include "library/songstore.h"
#include "table/columns.h"
#include "table/paintbreaks.h"
#include "table/timedbatches.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <iostream>

namespace {

// A library of 100,000 tracks takes about 100 MB.
constexpr qint64 maxItunesFileBytes = qint64(2) << 30;

void reportRefusal(const QString &path, const QString &refusal)
{
    std::cout << "iTunes library file \"" << path.toLocal8Bit().constData()
              << "\" not read: " << refusal.toLocal8Bit().constData() << "\n";
    std::cout.flush();
}

} // namespace

// The library file sits at a fixed place under the home folder, and isAvailable only checks that
// it exists.
QString itunesLibraryFileName() { return QDir::homePath() + QStringLiteral("/Music/iTunes/iTunes Music Library.xml"); }

ItunesImportRun::ItunesImportRun(SongStore &store, const QString &stepName, QObject *parent)
    : MusicSourceImport(parent), store(store), stepName(stepName)
{}

bool ItunesImportRun::isAvailable() const { return QFileInfo::exists(itunesLibraryFileName()); }

QString ItunesImportRun::inSourceHeader() const { return QString::fromLatin1(columns[ColumnItunes].header); }

bool ItunesImportRun::importWhole() { return start(itunesLibraryFileName()); }

bool ItunesImportRun::start(const QString &path)
{
    // A second start while running counts as started.
    if (running)
        return true;
    running = true;
    emit started();
    tracks.clear();
    nextTrack = 0;
    // The step and bulk change are opened before the file is read, so every exit below closes them
    // again through abandon or finish.
    store.beginStep(stepName);
    store.beginBulkChange();

    QFile file;
    QString refusal;
    if (!openRegularFile(file, path, maxItunesFileBytes, &refusal)) {
        // An empty refusal is not printed, but it still reaches refused() through abandon.
        if (!refusal.isEmpty())
            reportRefusal(path, refusal);
        abandon(path, refusal);
        return false;
    }
    PaintBreaks breaks;
    ItunesLibraryReader reader(&file);
    // The file is parsed in slices of sliceMs, with breaks.take() run between slices.
    while (reader.readFor(PaintBreaks::sliceMs))
        breaks.take();
    file.close();
    // A refusal from the reader is checked before a parse error.
    if (!reader.refusal().isEmpty()) {
        reportRefusal(path, reader.refusal());
        abandon(path, reader.refusal());
        return false;
    }
    if (reader.failed()) {
        const ItunesLibraryReader::ParseError error = reader.error();
        std::cout << "DOMHandler problem: " << error.message.toLocal8Bit().constData() << " Line,Col:" << error.line
                  << "," << error.column << "\n";
        std::cout.flush();
        abandon(path, tr("%1 (line %2, column %3)").arg(error.message).arg(error.line).arg(error.column));
        return false;
    }

    // Flags are cleared only after the file has parsed, so a refused or damaged file leaves every
    // record unchanged.
    store.changeEach([](DBelement &record) { record.setItunes(QStringLiteral("0")); }, [&breaks] { breaks.take(); });
    tracks = reader.takeTracks();
    // With no keys, the import finishes at once: the step closes and sourceImported() is still
    // emitted.
    if (reader.hasKeys())
        QTimer::singleShot(0, this, &ItunesImportRun::processItunes);
    else
        finish();
    return true;
}

void ItunesImportRun::processItunes()
{
    bool more = false;
    {
        // The step's songs reach the table as one change.
        SongStore::Batch batch(store);
        more = TimedBatches::run(
            TimedBatches::importStepMs, [this] { return nextTrack < tracks.size(); },
            [this] {
                // nextTrack advances before the import, so the same track is never applied twice.
                ItunesTrack &track = tracks[nextTrack++];
                importItunesTrack(store, track, std::cout);
                // Each track is freed once applied: freeing a large library's
                // tracks all at once at the end would hold the window.
                track = ItunesTrack();
            });
    }
    std::cout.flush();
    // The end (the table's sort, the step for Undo) starts a turn of its own.
    QTimer::singleShot(0, this, more ? &ItunesImportRun::processItunes : &ItunesImportRun::finish);
}

void ItunesImportRun::finish()
{
    // running is cleared before sourceImported(), so a slot on that signal can start another
    // import.
    running = false;
    tracks.clear();
    store.endBulkChange();
    store.endStep();
    emit sourceImported();
}

void ItunesImportRun::abandon(const QString &path, const QString &reason)
{
    // This mirrors finish, but emits refused() instead of sourceImported().
    running = false;
    store.endBulkChange();
    store.endStep();
    emit refused(path, reason);
}
