#pragma once

#include <QObject>
#include <QString>

class QIODevice;

// Where Listen's samples are heard: the computer's sound output, or in the
// tests a stand-in that keeps what it is given. It pulls 16-bit stereo
// samples at 44.1 kHz from the source it is started on.
class AudioOutput : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Empty when it can play; else why it cannot, in words for the user.
    virtual QString unavailableReason() const = 0;
    // False, with the reason, when playing cannot begin.
    virtual bool start(QIODevice *source, QString *error) = 0;
    virtual void stop() = 0;

signals:
    // Playing stopped on its own: the device went away or failed.
    void failed(const QString &reason);
};
