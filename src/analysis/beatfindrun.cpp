#include "analysis/beatfindrun.h"

#include "analysis/analysertempo.h"
#include "analysis/analysisjobs.h"
#include "analysis/childoutput.h"
#include "analysis/runprogress.h"
#include "library/bpmrange.h"
#include "library/lockedkept.h"
#include "library/regularfile.h"
#include "library/songlocation.h"
#include "library/songstore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <iostream>

namespace {

void echoOutput(const QList<QByteArray> &pieces)
{
    for (const QByteArray &piece : pieces)
        std::cout << "Saw: " << piece.constData() << std::endl;
}

QString notAnalysedText(int count)
{
    return count == 1 ? QStringLiteral("1 song could not be analysed")
                      : QStringLiteral("%1 songs could not be analysed").arg(count);
}

} // namespace

QString beatFindEndText(int lockedKept, int notAnalysed)
{
    QString text = QStringLiteral("beatfind has completed");
    if (lockedKept)
        text += QStringLiteral("; ") + lockedKeptText(lockedKept);
    if (notAnalysed)
        text += QStringLiteral("; ") + notAnalysedText(notAnalysed);
    return text;
}

BeatFindRun::BeatFindRun(SongStore &store, QObject *parent) : QObject(parent), store(store)
{
    connect(&pool, &AnalysisPool::released, this, &BeatFindRun::releaseSong);
    connect(&pool, &AnalysisPool::progressed, this, &BeatFindRun::progressed);
    connect(&pool, &AnalysisPool::finished, this, &BeatFindRun::finish);
}

void BeatFindRun::prepare(const QStringList &ids)
{
    running = true;
    cancelling = false;
    runIDs = ids;
    songs.clear();
    lockedKept = 0;
    songsNotAnalysed = 0;
    inHistoryStep = false;
}

bool BeatFindRun::songFilesPresent() const
{
    for (const QString &id : runIDs) {
        const DBelement *record = store.findByID(id);
        if (!record)
            return false;
        // Its file is not needed.
        if (record->bpmLocked())
            continue;
        const QString path = localSongPath(record->text(SongField::Location));
        if (path.isEmpty() || !QFile::exists(path))
            return false;
    }
    return !runIDs.isEmpty();
}

void BeatFindRun::start(const QString &stepName)
{
    // A start scheduled before the run was stopped finds nothing to do.
    if (!running || pool.isRunning())
        return;
    if (cancelling) {
        finish();
        return;
    }
    store.beginStep(stepName);
    inHistoryStep = true;
    emit stepOpened();
    pool.childPriority = ChildPriority::Background;
    pool.converterPath = converterPath;
    pool.analyserPath = analyserPath;
    pool.start(int(runIDs.size()), analysisJobCount(), [this](int position) { return chooseSong(position); });
}

// The pool asks for each song just before it starts one, so a record that
// has gone by then is passed over; what the user sees of the song waits in
// songs for its turn.
QString BeatFindRun::chooseSong(int position)
{
    const DBelement *record = store.findByID(runIDs.at(position));
    if (!record)
        return QString();
    Song &song = songs[position];
    song.title = record->text(SongField::Title);
    // A locked BPM is kept whatever the analyser would say: no need to ask it.
    if (record->bpmLocked()) {
        ++lockedKept;
        return QString();
    }
    if (record->isProtected) {
        song.message = QStringLiteral("beatfind skipping protected file: ");
        song.problem = tr("copy-protected file");
        return QString();
    }
    song.processing = true;
    song.songPath = localSongPath(record->text(SongField::Location));
    // Nothing opens a FIFO or a device: neither end of the run could bound its read.
    song.problem = songFileProblem(song.songPath);
    if (song.problem.isEmpty())
        return song.songPath;
    if (!song.songPath.isEmpty())
        song.message = QFile::exists(song.songPath) ? QStringLiteral("beatfind passing over: ")
                                                    : QStringLiteral("beatfind could not find: ");
    return QString();
}

// Each song's output lines, message and BPM come here in selection order,
// whichever song finished first.
void BeatFindRun::releaseSong(int position, const SongJobResult &result)
{
    const Song song = songs.take(position);
    emit songsDone(position + 1);
    if (song.processing)
        std::cout << "Processing: " << song.songPath.toLocal8Bit().constData() << std::endl;
    if (!song.message.isEmpty())
        emit songMessage(song.message, song.title);
    if (!song.problem.isEmpty()) {
        noteProblem(song, song.problem);
        return;
    }
    switch (result.outcome) {
    case SongJobResult::NotStarted:
        return;
    case SongJobResult::NoRoom:
        std::cerr << "beatfind: " << song.songPath.toLocal8Bit().constData() << ": "
                  << result.reason.toLocal8Bit().constData() << std::endl;
        emit songMessage(QStringLiteral("beatfind short of temporary space: "), song.title);
        noteProblem(song, result.reason);
        return;
    case SongJobResult::UnsupportedFormat:
    case SongJobResult::Failed:
    case SongJobResult::Analysed:
        break;
    }
    std::cout << "AppleScript: " << QCoreApplication::applicationDirPath().toLocal8Bit().constData() << std::endl;
    if (result.converterOutputShown)
        echoOutput(result.converterPieces);
    if (result.outcome == SongJobResult::UnsupportedFormat) {
        emit songMessage(QStringLiteral("beatfind unsupported format: "), song.title);
        noteProblem(song, tr("cannot be decoded: %1").arg(result.reason));
        return;
    }
    if (result.converterOutputShown && isAcceptedFormat(result.report))
        qDebug() << "Song: " << song.songPath << "Wav: " << result.report.wavPath << "Bit: " << result.report.bitRate
                 << "Samp: " << result.report.sampleRate << "\n";
    if (result.analyserOutputShown)
        echoOutput(result.analyserPieces);
    if (result.outcome != SongJobResult::Analysed) {
        noteProblem(song, result.reason);
        return;
    }
    if (!applySongResult(runIDs.at(position), song.title, result))
        noteProblem(song, tr("the analyser found no tempo"));
}

void BeatFindRun::noteProblem(const Song &song, const QString &reason)
{
    ++songsNotAnalysed;
    emit problem(song.songPath.isEmpty() ? song.title : song.songPath, reason);
}

// The one place where a song's analysis reaches its record.
bool BeatFindRun::applySongResult(const QString &id, const QString &title, const SongJobResult &result)
{
    const std::optional<BpmLevels> levels = analysedLevels(result.analyserPieces, preferredBpmRange());
    if (!levels) {
        emit songMessage(QStringLiteral("beatfind can't solve: "), title);
        return false;
    }
    const std::string key = libraryKey(id);
    const DBelement *record = store.find(key);
    if (!record)
        return true;
    // Locked while its analysis ran.
    if (record->bpmLocked()) {
        ++lockedKept;
        return true;
    }
    const double firstBeat = analysedFirstBeat(result.analyserPieces);
    const double confidence = analysedConfidence(result.analyserPieces, preferredBpmRange());
    store.change(key, [&](DBelement &song) {
        song.setLevels(*levels);
        song.setLevelConfidence(confidence);
        song.setFirstBeatSeconds(firstBeat);
    });
    emit bpmFound(key);
    return true;
}

QString BeatFindRun::progressText() const
{
    const int oldest = pool.oldestInHand();
    if (oldest < 0)
        return QString();
    const QString phase = pool.isAnalysing(oldest) ? QStringLiteral("Calculating: ") : QStringLiteral("Processing: ");
    return phase + songs.value(oldest).title + QStringLiteral(" (")
        + ::progressText(oldest + 1, int(runIDs.size()), pool.secondsLeft()) + QLatin1Char(')');
}

// Cancel lets the songs in hand finish, as a one-song run always did: their
// work is most of the way done, their BPMs are kept, and each child removes
// nothing by surprise. No further song starts.
void BeatFindRun::cancel()
{
    cancelling = true;
    pool.stopStarting();
}

void BeatFindRun::finish()
{
    if (!running)
        return;
    running = false;
    closeStep();
    emit finished(lockedKept, songsNotAnalysed);
}

void BeatFindRun::stop()
{
    if (!running)
        return;
    running = false;
    pool.abort();
    closeStep();
}

void BeatFindRun::closeStep()
{
    if (!inHistoryStep)
        return;
    inHistoryStep = false;
    store.endStep();
    emit stepClosed();
}
