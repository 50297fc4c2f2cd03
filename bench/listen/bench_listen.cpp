// Listen's first sound: the time from the command to the first samples the
// sound output can take, for songs given on the command line, with the real
// converter; with the song's first beat known, and found in the stretch; and,
// when the computer has a sound output, to the first samples it took.

#include "analysis/analysisprograms.h"
#include "listen/audiooutput.h"
#include "listen/listenplayer.h"
#include "listen/speakeroutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIODevice>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Notes when the first samples could be read.
class FirstSoundOutput : public AudioOutput
{
public:
    qint64 firstSoundNs = -1;
    const QElapsedTimer *clock = nullptr;

    QString unavailableReason() const override { return QString(); }
    bool start(QIODevice *source, QString *) override
    {
        if (source->bytesAvailable() > 0 && firstSoundNs < 0)
            firstSoundNs = clock->nsecsElapsed();
        return true;
    }
    void stop() override {}
};

// Milliseconds to the first sound, sorted, from rounds runs.
QList<double> firstSoundTimes(const QString &song, bool firstBeatKnown, bool speaker, int rounds)
{
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        ListenPlayer player;
        player.converterPath = defaultConverterPath();
        QElapsedTimer clock;
        auto *output = new FirstSoundOutput;
        output->clock = &clock;
        if (!speaker)
            player.setOutput(output);
        ListenRequest request;
        request.songPath = song;
        request.startSeconds = 30;
        request.grid = {120, 0.5};
        request.firstBeatKnown = firstBeatKnown;
        QString error;
        clock.start();
        if (!player.play(request, &error))
            qFatal("%s", qPrintable(error));
        // The speaker's output takes its first samples when it moves the position on.
        while (clock.elapsed() < 10000
               && (speaker ? player.positionSeconds() == request.startSeconds : output->firstSoundNs < 0))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        times.append(speaker ? clock.nsecsElapsed() / 1e6 : output->firstSoundNs / 1e6);
        if (speaker)
            delete output;
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int rounds = 15;
    std::printf("first sound from 30 s in, ms over %d runs (median / worst)\n", rounds);
    const bool speaker = SpeakerOutput().unavailableReason().isEmpty();
    std::printf("%-16s %22s %22s %22s\n", "song", "first beat known", "beats found by ear",
                speaker ? "taken by the speaker" : "(no sound output)");
    for (int i = 1; i < argc; ++i) {
        const QString song = QString::fromLocal8Bit(argv[i]);
        const QList<double> known = firstSoundTimes(song, true, false, rounds);
        const QList<double> found = firstSoundTimes(song, false, false, rounds);
        std::printf("%-16s %13.1f / %6.1f %13.1f / %6.1f", qPrintable(QFileInfo(song).fileName()), known[rounds / 2],
                    known.last(), found[rounds / 2], found.last());
        if (speaker) {
            const QList<double> taken = firstSoundTimes(song, true, true, rounds);
            std::printf(" %13.1f / %6.1f", taken[rounds / 2], taken.last());
        }
        std::printf("\n");
    }
    return 0;
}
