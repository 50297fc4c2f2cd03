/*
 * Plays a pulled QIODevice through the default sound output with a QAudioSink, in 16-bit stereo at
 * 44.1 kHz. start checks the device and format before creating the sink. Sink errors become
 * readable messages: they come back as start's error, or later through failed when the sink stops
 * with one. stop clears the member before stopping the sink, which the state handler relies on.
 */
#include "listen/speakeroutput.h"

#include "listen/clickmix.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace {

QString sinkProblem(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QObject::tr("the sound output is busy or cannot be opened");
    case QAudio::IOError:
        return QObject::tr("the sound output failed");
    case QAudio::FatalError:
        return QObject::tr("the sound output is no longer there");
    case QAudio::NoError:
    // An underrun gives no message, so a queue that briefly runs short is not a failure.
    case QAudio::UnderrunError:
        break;
    }
    return QString();
}

} // namespace

SpeakerOutput::SpeakerOutput(QObject *parent) : AudioOutput(parent)
{
    format.setSampleRate(listenSampleRate);
    format.setChannelCount(listenChannels);
    format.setSampleFormat(QAudioFormat::Int16);
}

SpeakerOutput::~SpeakerOutput() { stop(); }

QString SpeakerOutput::unavailableReason() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return tr("this computer has no sound output");
    if (!device.isFormatSupported(format))
        return tr("the sound output %1 cannot play 44.1 kHz stereo").arg(device.description());
    return QString();
}

bool SpeakerOutput::start(QIODevice *source, QString *error)
{
    stop();
    *error = unavailableReason();
    if (!error->isEmpty())
        return false;
    sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, this);
    connect(sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // sink is null while stop() is stopping it, so the StoppedState that stop causes never
        // reports a failure.
        const QString problem = sink ? sinkProblem(sink->error()) : QString();
        if (state == QAudio::StoppedState && !problem.isEmpty())
            emit failed(problem);
    });
    sink->start(source);
    *error = sinkProblem(sink->error());
    if (!error->isEmpty()) {
        stop();
        return false;
    }
    return true;
}

void SpeakerOutput::stop()
{
    if (!sink)
        return;
    QAudioSink *stopping = sink;
    sink = nullptr;
    stopping->stop();
    // deleteLater, since stop may be reached from within the sink's own signal.
    stopping->deleteLater();
}
