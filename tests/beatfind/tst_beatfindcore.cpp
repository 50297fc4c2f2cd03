// The analyser's library: output formatting of the tempo and its alternative,
// every audio format read alike, determinism, and reading from memory (the
// fuzzer's path) like from a file.
#include "beatfind.h"
#include "metricallevel.h"
#include "syntheticaudio.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>

#include <cmath>
#include <limits>

// Calls the beatfind functions directly, with no process in between; audio files are written to
// dir, which lives for the whole test case.
class TestBeatfindCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void formatsStoredValue_data();
    void formatsStoredValue();
    void formatsAlternative_data();
    void formatsAlternative();
    void formatsConfidence_data();
    void formatsConfidence();
    void confidenceIsTheChosenLevelsShare();
    void readsAnyFormatAlike_data();
    void readsAnyFormatAlike();
    void isDeterministicAndReadsMemoryLikeFile();

private:
    QTemporaryDir dir;
};

void TestBeatfindCore::formatsStoredValue_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<QString>("line");
    // Zero, negative, NaN and infinite tempos all print as "BPM: 0", with no decimals.
    QTest::newRow("no tempo") << 0.0 << "BPM: 0";
    QTest::newRow("negative") << -120.0 << "BPM: 0";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "BPM: 0";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "BPM: 0";
    // Near a whole number the value snaps to it: 122.98 and 123.31 both print as 123.00, and 199.7
    // prints as 200.00.
    QTest::newRow("just below a whole BPM") << 122.98 << "BPM: 123.00";
    QTest::newRow("just above a whole BPM") << 123.31 << "BPM: 123.00";
    QTest::newRow("halfway stays fractional") << 51.5 << "BPM: 51.50";
    // Away from a whole number the value is cut to two decimals: 87.559 prints as 87.55, not
    // 87.56.
    QTest::newRow("fraction truncated, never rounded up") << 87.559 << "BPM: 87.55";
    QTest::newRow("top of the range") << 199.7 << "BPM: 200.00";
}

void TestBeatfindCore::formatsStoredValue()
{
    QFETCH(double, bpm);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(beatfind::bpmLine(bpm)), line);
}

void TestBeatfindCore::formatsAlternative_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<double>("alternative");
    QTest::addColumn<QString>("line");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An alternative of 0 means the level is not in doubt, so no line is printed.
    QTest::newRow("sure of the level") << 126.0 << 0.0 << "";
    QTest::newRow("in doubt") << 126.0 << 63.2 << "Alternative: 63.00";
    // The alternative follows the BPM line's rules: 175.118 snaps to 175.00, while 175.559 is cut
    // to 175.55.
    QTest::newRow("snapped as in the BPM line") << 87.559 << 175.118 << "Alternative: 175.00";
    QTest::newRow("truncated as in the BPM line") << 87.77 << 175.559 << "Alternative: 175.55";
    // Never an Alternative without a tempo to be the alternative to.
    QTest::newRow("no tempo") << 0.0 << 63.0 << "";
    QTest::newRow("tempo not a number") << nan << 63.0 << "";
    QTest::newRow("alternative not a number") << 126.0 << nan << "";
    QTest::newRow("alternative negative") << 126.0 << -63.0 << "";
}

void TestBeatfindCore::formatsAlternative()
{
    QFETCH(double, bpm);
    QFETCH(double, alternative);
    QFETCH(QString, line);
    // The brace list gives the tempo first and the alternative second.
    QCOMPARE(QString::fromStdString(beatfind::alternativeLine({bpm, alternative})), line);
}

void TestBeatfindCore::formatsConfidence_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<QString>("line");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two decimals, truncated or rounded alike for these values: 0.623 prints as 0.62 and 0.004 as
    // 0.00.
    QTest::newRow("in doubt") << 126.0 << 0.623 << "Confidence: 0.62";
    QTest::newRow("sure") << 126.0 << 1.0 << "Confidence: 1.00";
    QTest::newRow("hardly any") << 126.0 << 0.004 << "Confidence: 0.00";
    QTest::newRow("no tempo") << 0.0 << 0.9 << "";
    QTest::newRow("not a number") << 126.0 << nan << "";
    // Above 1.0, like NaN or no tempo at all, the line is left out.
    QTest::newRow("beyond certain") << 126.0 << 1.5 << "";
}

void TestBeatfindCore::formatsConfidence()
{
    QFETCH(double, bpm);
    QFETCH(double, confidence);
    QFETCH(QString, line);
    // Only bpm and confidence are set; all other fields of the estimate keep their defaults.
    beatfind::TempoEstimate estimate;
    estimate.bpm = bpm;
    estimate.confidence = confidence;
    QCOMPARE(QString::fromStdString(beatfind::confidenceLine(estimate)), line);
}

// The confidence is the chosen candidate's share of the candidates' softmax:
// a lone candidate is certain, two that say the same share it evenly, and a
// runner-up close enough to be named leaves the choice below three in four.
void TestBeatfindCore::confidenceIsTheChosenLevelsShare()
{
    beatfind::LevelEvidence level;
    level.bpm = 120;
    // Equal evidence of every kind, so two copies of this level cannot be told apart.
    level.periodicity = level.nextBeat = level.cymbalNextBeat = 0.5;
    QCOMPARE(beatfind::chooseBeatLevel({level}).confidence, 1.0);
    QCOMPARE(beatfind::chooseBeatLevel({level, level}).confidence, 0.5);
    // The 60 BPM candidate has less periodicity than the 120 one (0.45 against 0.5), so the 120
    // level should win.
    beatfind::LevelEvidence half = level;
    half.bpm = 60;
    half.periodicity = 0.45;
    const beatfind::LevelChoice choice = beatfind::chooseBeatLevel({half, level});
    // Index 1 is the 120 BPM level, the second in the list.
    QCOMPARE(choice.beat, std::size_t(1));
    QVERIFY(choice.confidence > 0.5 && choice.confidence < 1.0);
    // The upper limit of three in four is checked only when the choice is marked unsure.
    if (choice.unsure)
        QVERIFY(choice.confidence < 0.75);
}

void TestBeatfindCore::readsAnyFormatAlike_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("format");
    // Covers sample rates from 8 kHz to 96 kHz, one to six channels, 8- to 24-bit and float
    // samples, and three containers.
    QTest::newRow("16-bit stereo 44.1 kHz WAV") << 44100 << 2 << (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QTest::newRow("float mono 48 kHz WAV") << 48000 << 1 << (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    QTest::newRow("8-bit mono 22.05 kHz WAV") << 22050 << 1 << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    QTest::newRow("24-bit stereo 96 kHz WAV") << 96000 << 2 << (SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    QTest::newRow("16-bit 6 channels 44.1 kHz WAV") << 44100 << 6 << (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QTest::newRow("16-bit mono 8 kHz WAV") << 8000 << 1 << (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QTest::newRow("FLAC") << 44100 << 2 << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    QTest::newRow("AIFF") << 44100 << 2 << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
}

void TestBeatfindCore::readsAnyFormatAlike()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, format);
    const double bpm = 97.0;
    // The data tag goes into the file name, so each row writes its own file.
    const QString path = dir.filePath(QStringLiteral("song-%1").arg(QTest::currentDataTag()));
    std::vector<float> song = synthetic::render(synthetic::backbeatWithEighthHiHat(), bpm, 30.0, rate);
    synthetic::addChords(song, bpm, rate);
    QVERIFY(synthetic::writeAudio(path, song, rate, channels, format));
    const double found = beatfind::tempoOfFile(path.toStdString()).bpm;
    // 97 BPM must be found within 0.15 whatever the format; the found value is printed when it is
    // not.
    QVERIFY2(std::fabs(found - bpm) < 0.15, qPrintable(QString::number(found)));
}

void TestBeatfindCore::isDeterministicAndReadsMemoryLikeFile()
{
    const QString path = dir.filePath(QStringLiteral("song.wav"));
    QVERIFY(synthetic::writeAudio(path, synthetic::render(synthetic::backbeat(), 141.0, 30.0, 44100), 44100, 2,
                                  SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const double first = beatfind::tempoOfFile(path.toStdString()).bpm;
    // Two runs on the same file must give exactly the same tempo, not just a close one.
    QCOMPARE(beatfind::tempoOfFile(path.toStdString()).bpm, first);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file's bytes read from memory must give exactly the tempo read from the file.
    QCOMPARE(beatfind::tempoOfMemory(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size()))
                 .bpm,
             first);
    // 141 is a whole number, so the line shows it snapped to 141.00.
    QCOMPARE(QString::fromStdString(beatfind::bpmLine(first)), QStringLiteral("BPM: 141.00"));
}

QTEST_GUILESS_MAIN(TestBeatfindCore)
#include "tst_beatfindcore.moc"
