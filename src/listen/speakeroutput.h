#pragma once

#include "listen/audiooutput.h"

#include <QAudioFormat>

class QAudioSink;

// The default sound output of the computer, through Qt Multimedia.
class SpeakerOutput : public AudioOutput
{
    Q_OBJECT

public:
    explicit SpeakerOutput(QObject *parent = nullptr);
    ~SpeakerOutput() override;

    QString unavailableReason() const override;
    bool start(QIODevice *source, QString *error) override;
    void stop() override;

private:
    QAudioFormat format;
    QAudioSink *sink = nullptr;
};
