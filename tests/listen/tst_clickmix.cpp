// The click Listen mixes into a song: rendered offline, with no sound device,
// for click tracks and drum loops made here with a known tempo and first beat.

#include "clickstarts.h"
#include "listen/beatgrid.h"
#include "listen/beatphase.h"
#include "listen/clickmix.h"

#include <QtTest>
#include <cmath>

namespace {

constexpr double stretchStart = 30;
constexpr double stretchSeconds = 60;
constexpr double toleranceSeconds = 0.010;

// Deterministic noise, so that a failure shows again.
struct Noise
{
    quint32 state = 12345;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24) * 2 - 1;
    }
};

// Adds a decaying sound from a frame on: noise, or a sine when hz is set.
void addHit(QList<qint16> &song, qint64 at, double seconds, double level, double hz, Noise &noise)
{
    const qint64 length = qint64(seconds * listenSampleRate);
    for (qint64 i = 0; i < length && at + i < song.size() / 2; ++i) {
        const double t = double(i) / listenSampleRate;
        const double shape = hz > 0 ? std::sin(2 * M_PI * hz * t) : noise.next();
        const double value = level * 32767 * std::exp(-5 * t / seconds) * shape;
        for (int channel = 0; channel < 2; ++channel) {
            qint16 &sample = song[(at + i) * 2 + channel];
            sample = qint16(std::clamp(sample + std::lround(value), -32768L, 32767L));
        }
    }
}

// A whole song of 16-bit stereo samples: a noise burst on every beat, or a
// drum loop (a kick on every beat, a snare on two and four, hi-hats on the
// off-beats), at bpm from the first beat on.
QList<qint16> makeSong(const QString &kind, double bpm, double firstBeat)
{
    const double seconds = stretchStart + stretchSeconds + 2;
    QList<qint16> song(qsizetype(seconds * listenSampleRate) * 2, 0);
    Noise noise;
    const double period = 60 / bpm;
    for (int beat = 0; firstBeat + beat * period < seconds; ++beat) {
        const qint64 at = std::llround((firstBeat + beat * period) * listenSampleRate);
        const qint64 offBeat = std::llround((firstBeat + (beat + 0.5) * period) * listenSampleRate);
        if (kind == "clicks") {
            addHit(song, at, 0.03, 0.4, 0, noise);
            continue;
        }
        addHit(song, at, 0.15, 0.5, 60, noise);
        if (beat % 2 == 1)
            addHit(song, at, 0.1, 0.3, 0, noise);
        addHit(song, offBeat, 0.04, 0.12, 0, noise);
    }
    return song;
}

} // namespace

class TestClickMix : public QObject
{
    Q_OBJECT

private slots:
    void clicksFallOnTheBeats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("bpm");
        QTest::addColumn<double>("firstBeat");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("firstBeatKnown");
        QTest::addColumn<int>("blockFrames");
        QTest::newRow("click track, known first beat") << "clicks" << 120.0 << 0.3 << 1.0 << true << 4096;
        QTest::newRow("click track, beats found by ear") << "clicks" << 120.0 << 0.3 << 1.0 << false << 4096;
        QTest::newRow("click track, Alternative at twice") << "clicks" << 87.4 << 0.713 << 2.0 << false << 1001;
        QTest::newRow("drum loop, known first beat") << "drums" << 97.3 << 0.13 << 1.0 << true << 777;
        QTest::newRow("drum loop, beats found by ear") << "drums" << 97.3 << 0.13 << 1.0 << false << 4096;
        QTest::newRow("drum loop, Alternative at half") << "drums" << 174.6 << 1.042 << 0.5 << false << 4096;
        QTest::newRow("drum loop, Alternative at 3/2") << "drums" << 92.2 << 0.05 << 1.5 << true << 333;
        QTest::newRow("slow drum loop, one frame blocks") << "drums" << 63.1 << 0.4 << 1.0 << false << 1;
    }
    void clicksFallOnTheBeats()
    {
        QFETCH(QString, kind);
        QFETCH(double, bpm);
        QFETCH(double, firstBeat);
        QFETCH(double, ratio);
        QFETCH(bool, firstBeatKnown);
        QFETCH(int, blockFrames);
        const QList<qint16> song = makeSong(kind, bpm, firstBeat);
        const qint64 firstFrame = qint64(stretchStart * listenSampleRate);
        const QList<qint16> original = song.mid(firstFrame * 2, qint64(stretchSeconds * listenSampleRate) * 2);
        QList<qint16> mixed = original;

        // The Alternative as the analyser names it: a whole number.
        const double tempo = ratio == 1.0 ? bpm : alternativeTempo(bpm, int(std::lround(bpm * ratio)));
        QVERIFY(std::abs(tempo - bpm * ratio) < 1e-9);
        BeatGrid grid{tempo, firstBeat};
        if (!firstBeatKnown) {
            const qint64 quickFrames = 8 * listenSampleRate;
            grid.firstBeatSeconds = stretchStart + firstBeatInStretch(original.constData(), quickFrames, tempo);
        }
        for (qint64 at = 0; at < mixed.size() / 2; at += blockFrames) {
            const qint64 frames = std::min<qint64>(blockFrames, mixed.size() / 2 - at);
            mixClicks(mixed.data() + at * 2, frames, firstFrame + at, grid);
        }

        const QList<double> starts =
            clickStartSeconds(mixed.constData(), original.constData(), mixed.size() / 2, firstFrame);
        QVERIFY2(std::abs(starts.size() - stretchSeconds * tempo / 60) <= 1,
                 qPrintable(QString::number(starts.size())));
        // At half the tempo the clicks may fall on either beat of each pair;
        // at a faster tempo they fall between the song's beats, where that
        // tempo has its own.
        const double beat = 60 / std::max(bpm, tempo);
        double worst = 0;
        for (const double start : starts) {
            const double beats = (start - firstBeat) / beat;
            worst = std::max(worst, std::abs(beats - std::round(beats)) * beat);
        }
        qInfo("worst click %.2f ms off the beat", worst * 1000);
        QVERIFY2(worst <= toleranceSeconds,
                 qPrintable(QStringLiteral("worst click %1 ms off the beat").arg(worst * 1000)));
    }

    // Silence, or too little sound to judge, has no beats to find.
    void nothingToFindBeatsBy()
    {
        const QList<qint16> silence(8 * listenSampleRate * 2, 0);
        QCOMPARE(firstBeatInStretch(silence.constData(), silence.size() / 2, 120), 0.0);
        const QList<qint16> song = makeSong("clicks", 120, 0.3);
        QCOMPARE(firstBeatInStretch(song.constData(), 10, 120), 0.0);
        QCOMPARE(firstBeatInStretch(song.constData(), song.size() / 2, 0), 0.0);
    }

    void alternativeTempoKeepsTheExactRatio_data()
    {
        QTest::addColumn<double>("exact");
        QTest::addColumn<int>("alternative");
        QTest::addColumn<double>("tempo");
        QTest::newRow("twice") << 95.3 << 191 << 190.6;
        QTest::newRow("half") << 120.2 << 60 << 60.1;
        QTest::newRow("two thirds") << 150.9 << 101 << 100.6;
        QTest::newRow("no simple ratio") << 100.0 << 137 << 137.0;
    }
    void alternativeTempoKeepsTheExactRatio()
    {
        QFETCH(double, exact);
        QFETCH(int, alternative);
        QFETCH(double, tempo);
        QVERIFY(std::abs(alternativeTempo(exact, alternative) - tempo) < 1e-9);
    }
};

QTEST_APPLESS_MAIN(TestClickMix)
#include "tst_clickmix.moc"
