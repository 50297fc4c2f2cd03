#pragma once

#include <QByteArray>
#include <QIODevice>

// The mixed samples on their way to the audio output, which pulls them as it
// plays. Holds only what is not yet played; reading from it never blocks:
// it answers with what it has, and says it is at its end once closed for
// input and empty.
class PcmQueue : public QIODevice
{
    Q_OBJECT

public:
    explicit PcmQueue(QObject *parent = nullptr);

    void append(const QByteArray &pcm);
    // No more samples will come.
    void closeInput();
    bool inputClosed() const { return closed; }
    // Bytes handed to the output since the queue was opened.
    qint64 bytesPlayed() const { return played; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

signals:
    // The input is closed and the output has taken the last sample.
    void drained();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QByteArray buffer;
    qsizetype readOffset = 0;
    qint64 played = 0;
    bool closed = false;
};
