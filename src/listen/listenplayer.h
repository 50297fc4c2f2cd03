#pragma once

#include "listen/beatgrid.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class AudioOutput;
class PcmQueue;
class QProcess;

// What to play: a stretch of a song's file from startSeconds on, with a click
// on every beat of grid (none when the grid has no tempo). When the first
// beat is not known, the first seconds of the stretch tell where the beats
// of the grid's tempo fall.
struct ListenRequest
{
    QString songPath;
    double startSeconds = 0;
    BeatGrid grid;
    bool firstBeatKnown = true;
};

// Plays a stretch of a song with a metronome click on its beats. The
// converter decodes the song in a process of its own and streams the
// stretch; the clicks are mixed into the samples as they come, and the
// output pulls them as it plays, so the window never waits on any of it.
class ListenPlayer : public QObject
{
    Q_OBJECT

public:
    // How much of a song one Listen plays: enough to judge a tempo, and a
    // bound on the samples held at once (about 21 MB).
    static constexpr double stretchSeconds = 120;

    explicit ListenPlayer(QObject *parent = nullptr);
    ~ListenPlayer() override;

    // The converter that streams the samples.
    QString converterPath;
    // Replaces the output (the computer's sound output at first); the player
    // owns it.
    void setOutput(AudioOutput *output);

    // False, with the reason, when nothing can be played (no sound output);
    // later failures come as failed().
    bool play(const ListenRequest &request, QString *error);
    // Plays on from seconds later (earlier when negative), from the song's start at the earliest.
    void skip(double seconds);
    void stop();
    bool isPlaying() const { return playing; }
    // Where in the song the output has got to.
    double positionSeconds() const;
    // The grid the clicks follow, its first beat found once the stretch began.
    const BeatGrid &grid() const { return request.grid; }

signals:
    // The first samples went to the output.
    void started();
    // The stretch played to its end.
    void ended();
    void failed(const QString &reason);

private:
    // Starts the converter on the stretch from request.startSeconds on.
    void startDecoder();
    // Ends the output, the converter and the samples of the stretch that played.
    void dropStream();
    void takeSamples();
    void decoderFinished();
    void fail(const QString &reason);
    QString decoderComplaint() const;

    ListenRequest request;
    AudioOutput *output = nullptr;
    // Both are children that go with deleteLater(): either may be the one
    // whose signal stops the player.
    QProcess *decoder = nullptr;
    PcmQueue *queue = nullptr;
    // Samples come in pieces of any size; a frame cut in two waits here.
    QByteArray pending;
    qint64 nextFrame = 0;
    qint64 bytesQueued = 0;
    bool outputStarted = false;
    bool playing = false;
};
