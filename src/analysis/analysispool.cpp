#include "analysis/analysispool.h"
#include "analysis/tempspace.h"

#include <QDir>
#include <QLocale>
#include <utility>

AnalysisPool::AnalysisPool(QObject *parent) : QObject(parent) {}

AnalysisPool::~AnalysisPool() { abort(); }

void AnalysisPool::start(int count, int jobs, SongSource songs)
{
    abort();
    source = std::move(songs);
    songCount = count;
    jobLimit = qMax(1, jobs);
    nextPosition = 0;
    waiting.reset();
    analysedSongs = 0;
    releases.clear();
    running = true;
    starting = true;
    clock.start();
    fill();
}

void AnalysisPool::stopStarting()
{
    starting = false;
    if (running)
        endIfDone();
}

void AnalysisPool::abort()
{
    if (!running)
        return;
    running = false;
    starting = false;
    waiting.reset();
    const QList<InHand> stopping = inHand;
    inHand.clear();
    for (const InHand &song : stopping)
        song.job->terminate();
    for (const InHand &song : stopping) {
        song.job->reap();
        delete song.job;
    }
    releases.clear();
}

void AnalysisPool::fill()
{
    // A child that cannot start ends its job inside start(), which brings
    // its result back here: the loop below goes on with it.
    if (filling)
        return;
    filling = true;
    while (running && starting && inHand.size() < jobLimit) {
        const std::optional<NextSong> song = takeNextSong();
        if (!song)
            break;
        const qint64 available = tempBytesFree();
        const qint64 reserved = reservedBytes();
        const WavRoom room = roomForWav(available, reserved, song->neededBytes);
        if (room == WavRoom::AfterSongsInHand) {
            // Each song that ends comes back here; once none is in hand the
            // answer is final, so no song waits for ever.
            waiting = song;
            break;
        }
        if (room == WavRoom::Never)
            refuseForRoom(*song, available - reserved);
        else
            startSong(*song);
    }
    filling = false;
    releaseReady();
}

// The song waiting for room, else the next one with something to analyse;
// the positions passed on the way are released as NotStarted.
std::optional<AnalysisPool::NextSong> AnalysisPool::takeNextSong()
{
    if (waiting)
        return std::exchange(waiting, std::nullopt);
    while (running && starting && nextPosition < songCount) {
        const int position = nextPosition++;
        const QString songPath = source(position);
        // The caller may have ended the run while it was asked.
        if (!running)
            break;
        if (!songPath.isEmpty())
            return NextSong{position, songPath, wavBytesNeeded(songPath)};
        releases.put(position, SongJobResult());
    }
    return std::nullopt;
}

void AnalysisPool::startSong(const NextSong &song)
{
    auto *job = new SongJob(converterPath, analyserPath, song.songPath, childPriority);
    connect(job, &SongJob::finished, this, [this, job] { jobFinished(job); });
    connect(job, &SongJob::phaseChanged, this, &AnalysisPool::progressed);
    inHand.append({song.position, job, song.neededBytes});
    job->start();
}

void AnalysisPool::refuseForRoom(const NextSong &song, qint64 room)
{
    SongJobResult refused;
    refused.outcome = SongJobResult::NoRoom;
    refused.reason =
        QStringLiteral("the temporary folder %1 has %2 free, its WAV file needs about %3")
            .arg(QDir::toNativeSeparators(QDir::tempPath()), QLocale::c().formattedDataSize(qMax<qint64>(0, room)),
                 QLocale::c().formattedDataSize(song.neededBytes));
    releases.put(song.position, refused);
}

qint64 AnalysisPool::reservedBytes() const
{
    qint64 reserved = 0;
    for (const InHand &song : inHand)
        reserved += song.reservedBytes;
    return reserved;
}

void AnalysisPool::jobFinished(SongJob *job)
{
    for (qsizetype i = 0; i < inHand.size(); ++i) {
        if (inHand.at(i).job != job)
            continue;
        releases.put(inHand.at(i).position, job->result());
        inHand.removeAt(i);
        ++analysedSongs;
        job->deleteLater();
        break;
    }
    fill();
}

void AnalysisPool::releaseReady()
{
    // A slot of released() that starts a nested event loop may bring the
    // next finished job here; the outer loop releases its result.
    if (releasing)
        return;
    releasing = true;
    while (running && releases.hasNext()) {
        const int position = releases.nextPosition();
        const SongJobResult result = releases.takeNext();
        emit released(position, result);
    }
    releasing = false;
    if (running)
        emit progressed();
    endIfDone();
}

void AnalysisPool::endIfDone()
{
    if (!running || !inHand.isEmpty() || !releases.isEmpty() || releasing)
        return;
    if (starting && (waiting || nextPosition < songCount))
        return;
    running = false;
    starting = false;
    emit finished();
}

int AnalysisPool::oldestInHand() const
{
    int oldest = -1;
    for (const InHand &song : inHand) {
        if (oldest < 0 || song.position < oldest)
            oldest = song.position;
    }
    return oldest;
}

bool AnalysisPool::isAnalysing(int position) const
{
    for (const InHand &song : inHand) {
        if (song.position == position)
            return song.job->isAnalysing();
    }
    return false;
}

int AnalysisPool::secondsLeft() const
{
    if (analysedSongs == 0)
        return -1;
    const int left = songCount - releasedCount();
    return int(clock.elapsed() / 1000.0 / analysedSongs * left + 0.5);
}
