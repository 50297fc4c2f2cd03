/*
 * Runs one playback. startDecoder launches the converter process on the stretch. takeSamples turns
 * its standard output into whole frames, finds the first beat when needed, mixes in the clicks and
 * appends the blocks to a PcmQueue, starting the output once enough is queued. decoderFinished
 * then closes the queue, retries from the song's start, or fails. Each restart (play, skip, retry)
 * drops the old process and queue and resets pending, nextFrame, bytesQueued and outputStarted.
 * playing guards every signal, so only the first end or failure is reported.
 */
#include "listen/listenplayer.h"

#include "listen/beatphase.h"
#include "listen/clickmix.h"
#include "listen/pcmqueue.h"
#include "listen/speakeroutput.h"

#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <utility>

namespace {

// Enough of the stretch to find its beats by, when they are not known.
constexpr double quickAnalysisSeconds = 8;
// Playing begins once this much is ready: the converter is far faster than
// the output, so the output never runs dry after it.
constexpr double startAfterSeconds = 0.25;

// Seconds are truncated to whole frames before bytes are counted. 0.25 s gives 11025 frames, or
// 44100 bytes, and 8 s gives 1411200 bytes.
constexpr qint64 bytesFor(double seconds) { return qint64(seconds * listenSampleRate) * listenBytesPerFrame; }

} // namespace

ListenPlayer::ListenPlayer(QObject *parent) : QObject(parent) { setOutput(new SpeakerOutput); }

ListenPlayer::~ListenPlayer() { stop(); }

void ListenPlayer::setOutput(AudioOutput *replacement)
{
    stop();
    delete output;
    output = replacement;
    // The output becomes a child, so the player deletes it with itself or on the next setOutput.
    output->setParent(this);
    connect(output, &AudioOutput::failed, this, &ListenPlayer::fail);
}

bool ListenPlayer::play(const ListenRequest &wanted, QString *error)
{
    stop();
    *error = output->unavailableReason();
    if (!error->isEmpty())
        return false;
    request = wanted;
    request.startSeconds = std::max(0.0, request.startSeconds);
    playing = true;
    startDecoder();
    return true;
}

void ListenPlayer::startDecoder()
{
    dropStream();
    pending.clear();
    // Counts frames from the song's start, not the stretch's, so clicks land on the grid's
    // absolute beat times. 10 s gives frame 441000.
    nextFrame = std::llround(request.startSeconds * listenSampleRate);
    bytesQueued = 0;
    outputStarted = false;
    queue = new PcmQueue(this);
    // The output may take the last samples inside its own call: end after it.
    connect(
        queue, &PcmQueue::drained, this,
        [this] {
            stop();
            emit ended();
        },
        Qt::QueuedConnection);
    decoder = new QProcess(this);
    connect(decoder, &QProcess::readyReadStandardOutput, this, &ListenPlayer::takeSamples);
    connect(decoder, &QProcess::finished, this, &ListenPlayer::decoderFinished);
    connect(decoder, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(tr("cannot start %1: %2").arg(converterPath, decoder->errorString()));
    });
    decoder->start(converterPath,
                   {QStringLiteral("--stream"), QString::number(request.startSeconds, 'f', 3),
                    QString::number(stretchSeconds, 'f', 0), request.songPath});
}

void ListenPlayer::takeSamples()
{
    pending.append(decoder->readAllStandardOutput());
    const bool decoderDone = decoder->state() == QProcess::NotRunning;
    if (!request.firstBeatKnown && request.grid.hasBeats()) {
        // Analysis waits for 8 s of samples, or for whatever came if the converter already ended.
        if (pending.size() < bytesFor(quickAnalysisSeconds) && !decoderDone)
            return;
        const auto *samples = reinterpret_cast<const qint16 *>(pending.constData());
        const qint64 frames = std::min<qint64>(pending.size(), bytesFor(quickAnalysisSeconds)) / listenBytesPerFrame;
        // The found offset counts from the stretch's start, so it is moved to song time before it
        // goes into the grid.
        request.grid.firstBeatSeconds = request.startSeconds + firstBeatInStretch(samples, frames, request.grid.bpm);
        request.firstBeatKnown = true;
    }
    const qint64 frames = pending.size() / listenBytesPerFrame;
    if (frames > 0) {
        // Only whole frames are mixed and queued; the bytes of a frame cut in two stay in pending.
        QByteArray block = pending.left(frames * listenBytesPerFrame);
        pending.remove(0, block.size());
        mixClicks(reinterpret_cast<qint16 *>(block.data()), frames, nextFrame, request.grid);
        nextFrame += frames;
        bytesQueued += block.size();
        queue->append(block);
    }
    // A song shorter than 0.25 s still starts, once the converter has ended.
    if (!outputStarted && bytesQueued > 0 && (bytesQueued >= bytesFor(startAfterSeconds) || decoderDone)) {
        QString error;
        if (!output->start(queue, &error)) {
            fail(error);
            return;
        }
        outputStarted = true;
        emit started();
    }
}

void ListenPlayer::decoderFinished()
{
    // Collects what the process wrote last. takeSamples may fail and stop the player, hence the
    // check after it.
    takeSamples();
    if (!playing)
        return;
    // Something was queued: closing the input lets the queue emit drained once it is played, which
    // ends the player.
    if (bytesQueued > 0) {
        queue->closeInput();
        return;
    }
    const QString complaint = decoderComplaint();
    if (!complaint.isEmpty()) {
        fail(complaint);
    } else if (request.startSeconds > 0) {
        // The song is shorter than where the stretch was to begin: play it from its start.
        request.startSeconds = 0;
        startDecoder();
    } else {
        fail(tr("the song has no sound to play"));
    }
}

// The converter's last line on standard error, without its name.
QString ListenPlayer::decoderComplaint() const
{
    if (decoder->exitStatus() == QProcess::NormalExit && decoder->exitCode() == 0)
        return QString();
    const QList<QByteArray> lines = decoder->readAllStandardError().trimmed().split('\n');
    QString last = QString::fromLocal8Bit(lines.last().trimmed());
    last.remove(QRegularExpression(QStringLiteral("^pcmdump: ")));
    return last.isEmpty() ? tr("the converter failed") : last;
}

void ListenPlayer::skip(double seconds)
{
    if (!playing)
        return;
    // Restarts from where the output has got to. The grid's first beat is already in song time, so
    // clicks stay on the beats.
    request.startSeconds = std::max(0.0, positionSeconds() + seconds);
    startDecoder();
}

void ListenPlayer::stop()
{
    playing = false;
    dropStream();
}

void ListenPlayer::dropStream()
{
    if (output)
        output->stop();
    if (decoder) {
        // Disconnecting first keeps the killed process's finished and error signals from reaching
        // the player.
        decoder->disconnect(this);
        decoder->kill();
        decoder->waitForFinished(1000);
        // deleteLater, since this may run inside a signal of this very process.
        std::exchange(decoder, nullptr)->deleteLater();
    }
    if (queue) {
        queue->disconnect(this);
        std::exchange(queue, nullptr)->deleteLater();
    }
}

double ListenPlayer::positionSeconds() const
{
    const qint64 played = queue ? queue->bytesPlayed() : 0;
    // 176400 bytes played is 176400 / 4 / 44100 = 1 s past startSeconds.
    return request.startSeconds + double(played) / listenBytesPerFrame / listenSampleRate;
}

void ListenPlayer::fail(const QString &reason)
{
    // Once stopped, later failures are dropped, so failed is emitted at most once per playback.
    if (!playing)
        return;
    stop();
    emit failed(reason);
}
