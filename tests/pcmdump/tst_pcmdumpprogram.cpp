// Runs the real pcmdump on files made here with the ffmpeg tool.

#include "boundedrun.h"
#include "wavfileinfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises the pcmdump executable end to end. Fixtures are made with ffmpeg or as hand-built and
// patched bytes, and pcmdump runs as a child process with TMPDIR pointed at a fresh empty
// directory. The test then checks its exit status, its output and error lines, and what it left in
// that directory. A conversion must print exactly Location, BitRate and SampleRate lines and leave
// one 16-bit stereo 44.1 kHz WAV that still holds the 440 Hz tone. A failure must exit normally
// with a nonzero code, print one "pcmdump: " line and leave the directory empty. initTestCase runs
// first: it finds both executables and creates the fixture directory the make* helpers write into.
constexpr double kToneSeconds = 3.0;
// Every generated tone uses this pitch; verifyConvertedTone measures it back on each channel and
// allows 2 %, i.e. 431.2 to 448.8 Hz.
constexpr double kToneHz = 440.0;

// Outcome of one pcmdump run; the defaults (CrashExit, -1, no lines) are what convert returns when
// the run timed out, so every check on it fails.
struct Conversion
{
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QStringList out;
    QStringList err;

    // True if any stdout line starts with "Location:", the line pcmdump prints only when it
    // produced a WAV.
    bool printedLocation() const
    {
        return std::any_of(out.begin(), out.end(), [](const QString &line) { return line.startsWith("Location:"); });
    }
};

// Empty lines are dropped, so a trailing newline does not add an empty entry to the counts the
// tests compare.
QStringList linesOf(const QByteArray &bytes) { return QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts); }

void overwriteWithNoise(QByteArray &bytes, qsizetype from, qsizetype to)
{
    // Fixed seed, so the same bytes are written on every run and a failure can be reproduced.
    QRandomGenerator noise(7);
    // Overwrites the half-open range [from, to); an empty range (from >= to) changes nothing.
    for (qsizetype i = from; i < to; ++i)
        bytes[i] = char(noise.bounded(256));
}

// Whether the process has a file open in dir: proves a conversion is under way.
bool holdsFileIn(qint64 pid, const QString &dir)
{
    // Linux lists each open descriptor of a process as a symlink under /proc/PID/fd whose target
    // is the opened path.
    const QString fdDir = QString("/proc/%1/fd").arg(pid);
    const QStringList fds = QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        char target[PATH_MAX];
        // readlink does not add a terminating NUL, so the returned size bounds the string; a
        // failed or empty read (size <= 0) is skipped.
        const ssize_t size = ::readlink(QFile::encodeName(fdDir + "/" + fd).constData(), target, sizeof target);
        // The trailing "/" keeps a sibling directory whose name merely starts with dir from
        // matching.
        if (size > 0 && QString::fromUtf8(target, size).startsWith(dir + "/"))
            return true;
    }
    return false;
}

// Builds the 44-byte canonical RIFF/WAVE header for 16-bit stereo PCM at 44.1 kHz. dataBytes is
// written both into the data chunk and, plus the 36 header bytes after the RIFF size field, into
// the RIFF size.
QByteArray streamingWavHeader(quint32 dataBytes)
{
    QByteArray header(44, '\0');
    char *p = header.data();
    memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(2, p + 22);
    qToLittleEndian<quint32>(44100, p + 24);
    // Byte rate 176400 = 44100 frames/s × 4 bytes per frame; block align 4 = 2 channels × 2 bytes.
    qToLittleEndian<quint32>(176400, p + 28);
    qToLittleEndian<quint16>(4, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    return header;
}

} // namespace

class TestPcmdumpProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsAudio_data();
    void convertsAudio();
    void followsFormatChangesMidStream();
    void eachRunWritesItsOwnFile();
    void rejectsUnreadableInput_data();
    void rejectsUnreadableInput();
    void failsCleanlyWhenTheWavCannotBeWritten_data();
    void failsCleanlyWhenTheWavCannotBeWritten();
    void stoppedConversionLeavesNoFile_data();
    void stoppedConversionLeavesNoFile();
    void refusesHostileInputAtOnce_data();
    void refusesHostileInputAtOnce();
    void refusesATemporaryFolderWithALineBreak();
    void streamsAStretchBare_data();
    void streamsAStretchBare();
    void refusesABadStream_data();
    void refusesABadStream();

private:
    QString makeOneHertz(const QString &kind);
    QString makeTone(const QString &name, int sampleRate, int channels, const QStringList &encoding);
    QString makeUnreadable(const QString &kind);
    Conversion convert(const QString &input, const QString &tmpdir, const QString &workingDirectory = {},
                       qint64 fileSizeLimit = 0);
    void verifyConvertedTone(const Conversion &conversion, const QString &tmpdir, double seconds);
    void verifyCleanFailure(const Conversion &conversion, const QString &tmpdir);

    // Path of the pcmdump program under test, set by initTestCase.
    QString pcmdump_;
    QString ffmpeg_;
    // Holds every generated input song; it and its contents are removed when the test object is
    // destroyed.
    QTemporaryDir fixtures_;
};

void TestPcmdumpProgram::initTestCase()
{
    // The program is looked up in the directory named by VELMORA_RESOURCES; an unset variable
    // gives "/pcmdump", which then fails the executable check.
    pcmdump_ = qEnvironmentVariable("VELMORA_RESOURCES") + "/pcmdump";
    QVERIFY2(QFileInfo(pcmdump_).isExecutable(), qPrintable("no pcmdump at " + pcmdump_));
    ffmpeg_ = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY2(!ffmpeg_.isEmpty(), "the ffmpeg tool makes the test files (scripts/packages.txt)");
    QVERIFY(fixtures_.isValid());
}

QString TestPcmdumpProgram::makeTone(const QString &name, int sampleRate, int channels, const QStringList &encoding)
{
    // Renders a kToneSeconds sine through ffmpeg's lavfi source with the given rate, channel count
    // and codec arguments. It returns the file's path, or an empty string if ffmpeg fails or takes
    // more than 60 s, which callers check with QVERIFY.
    const QString path = fixtures_.filePath(name);
    const QString source =
        QString("sine=frequency=%1:sample_rate=%2:duration=%3").arg(kToneHz).arg(sampleRate).arg(kToneSeconds);
    QProcess ffmpeg;
    // "file:" keeps names such as "http:..." from being taken for URLs.
    ffmpeg.start(ffmpeg_,
                 QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", source, "-ac", QString::number(channels)}
                     + encoding + QStringList{"file:" + path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        qWarning() << "ffmpeg failed for" << name << ffmpeg.readAllStandardError();
        return {};
    }
    return path;
}

QString TestPcmdumpProgram::makeUnreadable(const QString &kind)
{
    // Writes bytes under name in the fixture directory and returns its path only if the open and
    // the complete write both succeed, else an empty string.
    const auto saved = [this](const QString &name, const QByteArray &bytes) {
        QFile file(fixtures_.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    };
    // Returns a path that does not exist; no file is created.
    if (kind == "missing")
        return fixtures_.filePath("not-there.mp3");
    if (kind == "directory")
        return fixtures_.path();
    if (kind == "empty")
        return saved("empty.mp3", {});
    if (kind == "noise") {
        QByteArray bytes(20000, '\0');
        overwriteWithNoise(bytes, 0, bytes.size());
        return saved("noise.mp3", bytes);
    }
    if (kind == "text")
        return saved("lyrics.txt", "Verse one\nChorus\nVerse two\n");
    if (kind == "video") {
        QProcess ffmpeg;
        const QString path = fixtures_.filePath("silent-film.mkv");
        ffmpeg.start(
            ffmpeg_,
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=5", "-c:v", "ffv1", path});
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? path : QString();
    }

    // Intact container, garbage audio: what damaged or encrypted songs look like.
    const bool mp4 = kind == "corrupt m4a";
    // A real tone file is made first, so the container and stream headers are valid and only the
    // coded audio is replaced.
    const QString tone = makeTone(mp4 ? "damaged.m4a" : "damaged.mp3", 44100, 2,
                                  mp4 ? QStringList{"-c:a", "aac"} : QStringList{"-c:a", "libmp3lame"});
    QFile file(tone);
    if (tone.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    file.close();
    if (mp4) {
        // An MP4 box is a big-endian 32-bit size followed by its four-letter type. indexOf finds
        // the type, so the size sits 4 bytes before it, and a hit below offset 4 cannot be a box.
        const qsizetype mdat = bytes.indexOf("mdat");
        if (mdat < 4)
            return {};
        // Noise runs from just after the "mdat" type to the end of the box (box start mdat − 4
        // plus its size), so the box layout stays intact.
        overwriteWithNoise(bytes, mdat + 4, mdat - 4 + qFromBigEndian<quint32>(bytes.constData() + mdat - 4));
    } else {
        // The first 2000 bytes keep the ID3 tag and early MP3 frames; everything after them
        // becomes noise.
        overwriteWithNoise(bytes, 2000, bytes.size());
    }
    // The damaged bytes replace the tone file under the same name.
    return saved(QFileInfo(tone).fileName(), bytes);
}

// Runs pcmdump on input with TMPDIR set to tmpdir. It optionally sets a working directory and a
// file size limit, then collects its result. The run may take at most 60 s; after that it is
// killed and the default Conversion is returned.
Conversion TestPcmdumpProgram::convert(const QString &input, const QString &tmpdir, const QString &workingDirectory,
                                       qint64 fileSizeLimit)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmpdir);
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (fileSizeLimit > 0) {
        // The modifier runs in the child after fork and before exec, so only pcmdump gets the
        // RLIMIT_FSIZE limit; writes past that many bytes fail in it.
        process.setChildProcessModifier([fileSizeLimit] {
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    process.start(pcmdump_, {input});
    Conversion conversion;
    if (!process.waitForFinished(60000)) {
        // After kill, the second wait reaps the process so it does not outlive the QProcess.
        process.kill();
        process.waitForFinished();
        return conversion;
    }
    conversion.exitStatus = process.exitStatus();
    conversion.exitCode = process.exitCode();
    conversion.out = linesOf(process.readAllStandardOutput());
    conversion.err = linesOf(process.readAllStandardError());
    return conversion;
}

// Checks the contract for a refused input: a normal exit with nonzero status, no Location line and
// exactly one stderr line prefixed "pcmdump: ". tmpdir must also hold no entries at all, hidden
// ones included, so any partial WAV left behind fails the check.
void TestPcmdumpProgram::verifyCleanFailure(const Conversion &conversion, const QString &tmpdir)
{
    QCOMPARE(conversion.exitStatus, QProcess::NormalExit);
    QVERIFY(conversion.exitCode != 0);
    QVERIFY2(!conversion.printedLocation(), qPrintable(conversion.out.join('|')));
    QCOMPARE(conversion.err.size(), 1);
    QVERIFY2(conversion.err.first().startsWith("pcmdump: "), qPrintable(conversion.err.first()));
    QCOMPARE(QDir(tmpdir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// Checks a successful conversion: exactly three stdout lines and an empty stderr, with the WAV as
// the only regular file in tmpdir. The WAV must be 16-bit stereo 44.1 kHz PCM lasting within 50 ms
// of seconds. BitRate 1411 is 44100 × 2 channels × 16 bits = 1,411,200 bit/s in kbit/s.
void TestPcmdumpProgram::verifyConvertedTone(const Conversion &conversion, const QString &tmpdir, double seconds)
{
    QCOMPARE(conversion.exitStatus, QProcess::NormalExit);
    QVERIFY2(conversion.exitCode == 0, qPrintable(conversion.err.join('|')));
    QCOMPARE(conversion.err, QStringList());
    QCOMPARE(conversion.out.size(), 3);
    QVERIFY(conversion.out[0].startsWith("Location: "));
    QCOMPARE(conversion.out[1], QString("BitRate: 1411"));
    QCOMPARE(conversion.out[2], QString("SampleRate: 44100"));

    const QFileInfo wav(conversion.out[0].mid(int(strlen("Location: "))));
    // The WAV must lie directly in the TMPDIR given to the run, not in a subdirectory or the
    // default temporary directory.
    QCOMPARE(wav.absolutePath(), tmpdir);
    // The name is "pcmdump-" plus six letters or digits, which tells the runs' files apart (see
    // eachRunWritesItsOwnFile).
    QVERIFY2(QRegularExpression("^pcmdump-[A-Za-z0-9]{6}\\.wav$").match(wav.fileName()).hasMatch(),
             qPrintable(wav.fileName()));
    QCOMPARE(QDir(tmpdir).entryList(QDir::Files), QStringList{wav.fileName()});

    const WavFileInfo info = WavFileInfo::read(wav.filePath());
    QVERIFY2(info.problem.isEmpty(), qPrintable(info.problem));
    QCOMPARE(info.formatTag, 1);
    QCOMPARE(info.channels, 2);
    QCOMPARE(info.sampleRate, 44100);
    QCOMPARE(info.byteRate, 176400);
    QCOMPARE(info.blockAlign, 4);
    QCOMPARE(info.bitsPerSample, 16);
    QVERIFY2(qAbs(info.seconds() - seconds) < 0.05, qPrintable(QString::number(info.seconds())));
    // The tone keeps its pitch on both channels: resampling and channel mapping are right.
    for (int channel : {0, 1}) {
        // A peak above 1000 rules out a silent channel, which would make the frequency check
        // meaningless.
        QVERIFY2(info.peak(channel) > 1000, qPrintable(QString::number(info.peak(channel))));
        const double hz = info.toneFrequency(channel);
        QVERIFY2(qAbs(hz - kToneHz) < kToneHz * 0.02, qPrintable(QString::number(hz)));
    }
}

void TestPcmdumpProgram::convertsAudio_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("encoding");
    // passRelative passes only the file name, with the fixture directory as working directory,
    // instead of the full path.
    QTest::addColumn<bool>("passRelative");

    const QStringList mp3{"-c:a", "libmp3lame", "-b:a", "128k"};
    QTest::newRow("mp3") << "tone.mp3" << 44100 << 2 << mp3 << false;
    QTest::newRow("m4a aac") << "tone.m4a" << 44100 << 2 << QStringList{"-c:a", "aac", "-b:a", "128k"} << false;
    QTest::newRow("m4a alac") << "lossless.m4a" << 44100 << 2 << QStringList{"-c:a", "alac"} << false;
    QTest::newRow("flac 96 kHz 24 bit") << "tone.flac" << 96000 << 2
                                        << QStringList{"-c:a", "flac", "-sample_fmt", "s32"} << false;
    QTest::newRow("wav 48 kHz mono") << "tone.wav" << 48000 << 1 << QStringList{"-c:a", "pcm_s16le"} << false;
    QTest::newRow("ogg vorbis") << "tone.ogg" << 44100 << 2 << QStringList{"-c:a", "libvorbis"} << false;
    QTest::newRow("opus") << "tone.opus" << 48000 << 2 << QStringList{"-c:a", "libopus"} << false;
    // No codec arguments: ffmpeg picks its default codec for the .aiff extension.
    QTest::newRow("aiff 22 kHz mono") << "tone.aiff" << 22050 << 1 << QStringList{} << false;
    QTest::newRow("name with colon, hash and accents") << "Live: Café #1 (100%).mp3" << 44100 << 2 << mp3 << false;
    // Relative "http:tone.mp3" checks that pcmdump opens it as a local file rather than as a URL.
    QTest::newRow("relative name like a url") << "http:tone.mp3" << 44100 << 2 << mp3 << true;
}

void TestPcmdumpProgram::convertsAudio()
{
    QFETCH(QString, fileName);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(QStringList, encoding);
    QFETCH(bool, passRelative);

    // Mono or non-44.1 kHz inputs still expect 44.1 kHz stereo output, as verifyConvertedTone
    // requires.
    const QString input = makeTone(fileName, sampleRate, channels, encoding);
    QVERIFY(!input.isEmpty());
    QTemporaryDir tmp;
    const Conversion conversion =
        passRelative ? convert(fileName, tmp.path(), fixtures_.path()) : convert(input, tmp.path());

    verifyConvertedTone(conversion, tmp.path(), kToneSeconds);
}

void TestPcmdumpProgram::followsFormatChangesMidStream()
{
    // Joined MP3s: a mono 44.1 kHz part, then a stereo 48 kHz part in the same stream.
    const QStringList bare{"-c:a", "libmp3lame", "-write_xing", "0"};
    const QString first = makeTone("part1.mp3", 44100, 1, bare);
    const QString second = makeTone("part2.mp3", 48000, 2, bare);
    QFile part1(first);
    QFile part2(second);
    QFile joined(fixtures_.filePath("joined.mp3"));
    QVERIFY(part1.open(QIODevice::ReadOnly) && part2.open(QIODevice::ReadOnly) && joined.open(QIODevice::WriteOnly));
    // Plain concatenation of the two MP3 streams; the result must decode to both parts, 2 × 3 s =
    // 6 s.
    joined.write(part1.readAll() + part2.readAll());
    joined.close();

    QTemporaryDir tmp;
    verifyConvertedTone(convert(joined.fileName(), tmp.path()), tmp.path(), 2 * kToneSeconds);
}

void TestPcmdumpProgram::eachRunWritesItsOwnFile()
{
    // The analyser may still read one song's WAV when the next conversion starts.
    const QString input = makeTone("twice.mp3", 44100, 2, {"-c:a", "libmp3lame"});
    QVERIFY(!input.isEmpty());
    QTemporaryDir tmp;
    const Conversion first = convert(input, tmp.path());
    const Conversion second = convert(input, tmp.path());
    // Both runs must have printed a Location line before out[0] is read below.
    QVERIFY(first.printedLocation());
    QVERIFY(second.printedLocation());
    // Each run must use a new name, so two WAVs remain side by side.
    QVERIFY(first.out[0] != second.out[0]);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files).size(), 2);
}

void TestPcmdumpProgram::rejectsUnreadableInput_data()
{
    QTest::addColumn<QString>("kind");
    // Each kind names one case of makeUnreadable; "corrupt mp3" and "corrupt m4a" reach its final
    // branch.
    for (const char *kind : {"missing", "directory", "empty", "noise", "text", "video", "corrupt mp3", "corrupt m4a"})
        QTest::newRow(kind) << QString(kind);
}

void TestPcmdumpProgram::rejectsUnreadableInput()
{
    QFETCH(QString, kind);
    const QString input = makeUnreadable(kind);
    // An empty path means the fixture could not be made, which is a setup failure rather than a
    // pcmdump result.
    QVERIFY(!input.isEmpty());
    QTemporaryDir tmp;
    verifyCleanFailure(convert(input, tmp.path()), tmp.path());
}

void TestPcmdumpProgram::failsCleanlyWhenTheWavCannotBeWritten_data()
{
    QTest::addColumn<QString>("tmpdirName");
    QTest::addColumn<qint64>("fileSizeLimit");
    // TMPDIR names a directory that is never created.
    QTest::newRow("temporary directory missing") << "gone" << qint64(0);
    // A file size limit fails the writes just as a full disk does.
    QTest::newRow("writes fail midway") << "" << qint64(64 * 1024);
}

void TestPcmdumpProgram::failsCleanlyWhenTheWavCannotBeWritten()
{
    QFETCH(QString, tmpdirName);
    QFETCH(qint64, fileSizeLimit);
    const QString input = makeTone("unwritable.wav", 44100, 2, {"-c:a", "pcm_s16le"});
    QVERIFY(!input.isEmpty());
    QTemporaryDir tmp;
    // The "gone" row points TMPDIR at a child of tmp that does not exist.
    const QString tmpdir = tmpdirName.isEmpty() ? tmp.path() : tmp.filePath(tmpdirName);
    // Emptiness is checked on tmp itself, so pcmdump must neither create the missing TMPDIR nor
    // leave a partial WAV behind.
    verifyCleanFailure(convert(input, tmpdir, {}, fileSizeLimit), tmp.path());
}

void TestPcmdumpProgram::stoppedConversionLeavesNoFile_data()
{
    QTest::addColumn<int>("signalNumber");
    // Each row sends one signal; SIGKILL cannot be caught, so that row also checks that no file
    // stays behind when pcmdump gets no chance to clean up.
    QTest::newRow("terminated") << int(SIGTERM);
    QTest::newRow("interrupted") << int(SIGINT);
    QTest::newRow("killed") << int(SIGKILL);
}

void TestPcmdumpProgram::stoppedConversionLeavesNoFile()
{
    // The song is an hour of silence (a sparse file, no disk space taken), so
    // the conversion is surely in progress when the run stops it (Cancel, or
    // the window closing); a file size limit keeps a conversion that was not
    // stopped from filling the disk.
    QFETCH(int, signalNumber);
    QTemporaryDir tmp;
    QTemporaryDir songDir;
    QFile song(songDir.filePath("long.wav"));
    // An hour of the header's format: 3600 × 176400 = 635,040,000 bytes, which fits in 32 bits.
    const quint32 dataBytes = 3600u * 176400u;
    QVERIFY(song.open(QIODevice::WriteOnly));
    QCOMPARE(song.write(streamingWavHeader(dataBytes)), qint64(44));
    // Extending by resize leaves a zero-filled hole, so the data reads as silence.
    QVERIFY(song.resize(44 + qint64(dataBytes)));
    song.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp.path());
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] {
        // A 256 MiB limit (256 << 20 bytes) on any file the child writes.
        const rlimit limit{rlim_t(256) << 20, rlim_t(256) << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(pcmdump_, {song.fileName()});
    QVERIFY(process.waitForStarted());

    QElapsedTimer timer;
    timer.start();
    bool converting = false;
    // Polls every millisecond for up to 10 s until pcmdump holds a file open in tmp, which shows
    // the WAV has been created. It stops early if the process has already exited.
    while (!converting && timer.elapsed() < 10000 && process.state() == QProcess::Running) {
        converting = holdsFileIn(process.processId(), tmp.path());
        if (!converting)
            QThread::msleep(1);
    }

    ::kill(pid_t(process.processId()), signalNumber);
    // It ends within seconds of the signal, or the test ends it.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("still running 5 s after the signal");
    }
    // Checked only after the process has ended, so a failure here leaves no child running.
    QVERIFY2(converting, "pcmdump never opened its WAV file");
    QVERIFY(!linesOf(process.readAllStandardOutput()).join('\n').contains("Location:"));
    // Whatever the signal, the WAV file must be gone, including any hidden temporary name.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

namespace {

// CRC-8 with polynomial 0x07 and zero start value, the checksum FLAC puts after each frame header,
// computed MSB first over size bytes.
quint8 flacHeaderCrc(const char *bytes, int size)
{
    quint8 crc = 0;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = quint8((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// Makes every frame of an 8 kHz FLAC take its rate from the stream header
// (rate code 0), so that the stream header's rate is the one decoded.
void frameRatesFromStreamHeader(QByteArray &bytes)
{
    // Scans from byte 42, past the "fLaC" marker and the STREAMINFO block. The bound keeps reads
    // up to at + 16 inside the buffer, more than the longest header this code forms (4 + 7 + 2
    // bytes plus the CRC).
    for (qsizetype at = 42; at + 16 < bytes.size(); ++at) {
        char *frame = bytes.data() + at;
        // A frame header begins with sync 0xFFF8 or 0xFFF9, and its low nibble of byte 2 holds the
        // sample rate code. Only code 4, the 8 kHz the tone was made at, is rewritten.
        if (quint8(frame[0]) != 0xFF || (quint8(frame[1]) & 0xFE) != 0xF8 || (frame[2] & 0x0F) != 4)
            continue;
        // Four fixed header bytes plus the first byte of the coded frame number.
        int length = 5;
        for (quint8 lead = quint8(frame[4]); lead & 0x80; lead = quint8(lead << 1))
            ++length;
        // Example: a lead byte 110xxxxx gives two one bits, so length 7, then 6 = 4 + 2 bytes. A
        // lead byte 0xxxxxxx stays at 5.
        if (length > 5)
            --length; // a coded number of n > 1 bytes starts with n one bits
        const int blockCode = (quint8(frame[2]) >> 4) & 0x0F;
        // Block size codes 6 and 7 carry an extra 8-bit or 16-bit block size after the frame
        // number.
        length += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
        if (flacHeaderCrc(frame, length) != quint8(frame[length]))
            continue; // not a frame header, only bytes that look like one
        // Clears the rate code to 0 and recomputes the CRC so the patched header still checks.
        frame[2] = char(frame[2] & 0xF0);
        frame[length] = char(flacHeaderCrc(frame, length));
    }
}

} // namespace

// A header that claims an absurd sample rate: 1 Hz turns every input sample
// into 44,100 output samples.
QString TestPcmdumpProgram::makeOneHertz(const QString &kind)
{
    // Renders an 8 kHz mono tone as FLAC (16384-sample frames) or 16-bit WAV, then rewrites its
    // declared sample rate to 1 Hz in place. It returns the path, or an empty string if making or
    // opening the file fails.
    const bool flac = kind == "flac";
    const QString tone =
        makeTone(flac ? "one-hertz.flac" : "one-hertz.wav", 8000, 1,
                 flac ? QStringList{"-c:a", "flac", "-frame_size", "16384"} : QStringList{"-c:a", "pcm_s16le"});
    QFile file(tone);
    if (tone.isEmpty() || !file.open(QIODevice::ReadWrite))
        return {};
    QByteArray bytes = file.readAll();
    if (flac) {
        // STREAMINFO: 20 bits of sample rate from byte 18 on.
        bytes[18] = 0;
        bytes[19] = 0;
        bytes[20] = char((bytes[20] & 0x0F) | 0x10);
        frameRatesFromStreamHeader(bytes);
    } else {
        // WAV offsets 24 and 28 hold the sample rate and byte rate: 1 Hz × 1 channel × 2 bytes = 2
        // bytes/s.
        qToLittleEndian<quint32>(1, bytes.data() + 24);
        qToLittleEndian<quint32>(2, bytes.data() + 28);
    }
    // Same length as the original, so writing from offset 0 replaces the file's contents without
    // truncating.
    file.seek(0);
    file.write(bytes);
    return tone;
}

void TestPcmdumpProgram::refusesHostileInputAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("1 Hz flac") << "flac"
                               << "sample rate of 1 Hz is out of range";
    QTest::newRow("1 Hz wav") << "wav"
                              << "sample rate of 1 Hz is out of range";
    QTest::newRow("fifo") << "fifo"
                          << "not a regular file";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "not a regular file";
    QTest::newRow("link named as audio to /dev/urandom") << "urandom link"
                                                         << "not a regular file";
    // A file cut short is no disk failing: not "Input/output error".
    QTest::newRow("flac cut short in its tags") << "cut flac:60"
                                                << "cannot read %1: the file is damaged or cut short";
    QTest::newRow("flac cut short in its padding") << "cut flac:4000"
                                                   << "cannot read %1: the file is damaged or cut short";
}

void TestPcmdumpProgram::refusesHostileInputAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Kinds not matched below, such as "/dev/zero", are passed to pcmdump as the path itself.
    QString input = kind;
    if (kind == "fifo") {
        input = fixtures_.filePath("fifo.mp3");
        QCOMPARE(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
    } else if (kind == "urandom link") {
        input = fixtures_.filePath("random.mp3");
        QVERIFY(QFile::link("/dev/urandom", input));
    } else if (kind == "flac" || kind == "wav") {
        input = makeOneHertz(kind);
        QVERIFY(!input.isEmpty());
    } else if (kind.startsWith("cut flac:")) {
        input = makeTone("cut.flac", 44100, 2, {"-c:a", "flac"});
        QVERIFY(!input.isEmpty());
        // Truncates the FLAC to the byte count after "cut flac:", e.g. 60 for "cut flac:60".
        QVERIFY(QFile::resize(input, kind.section(':', 1).toLongLong()));
    }
    QTemporaryDir tmp;
    const BoundedRun run = runProgramBounded(pcmdump_, {input}, {"TMPDIR=" + tmp.path()}, 10000, qint64(300) << 20);
    // Refusals here must exit with status 1; a bad command line gives 2 instead (see
    // refusesABadStream).
    QVERIFY2(run.exited && run.exitCode == 1, qPrintable(run.describe()));
    QVERIFY2(!run.out.contains("Location:"), qPrintable(run.describe()));
    const QStringList errors = linesOf(run.err);
    QCOMPARE(errors.size(), 1);
    // Prefix match, so text after the expected message is allowed.
    QVERIFY2(errors.first().startsWith("pcmdump: " + QString(message).replace("%1", input)),
             qPrintable(errors.first()));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestPcmdumpProgram::refusesATemporaryFolderWithALineBreak()
{
    // The WAV's path goes out on one "Location: " line, which a line break would cut.
    const QString input = makeTone("line-break.wav", 44100, 2, {"-c:a", "pcm_s16le"});
    QVERIFY(!input.isEmpty());
    QTemporaryDir tmp;
    // A directory name containing a newline, created below so that only the line break can make
    // the run fail.
    const QString tmpdir = tmp.filePath("two\nlines");
    QVERIFY(QDir().mkdir(tmpdir));
    const Conversion conversion = convert(input, tmpdir);
    // tmpdir itself must stay empty, as the refusal comes before any WAV is written.
    verifyCleanFailure(conversion, tmpdir);
    QVERIFY2(conversion.err.first().contains("line break"), qPrintable(conversion.err.first()));
}

// --stream gives Listen the samples of the WAV file from a second on, for so
// many seconds, bare on standard output, and leaves no file.
void TestPcmdumpProgram::streamsAStretchBare_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("expectedSeconds");
    const QStringList mp3{"-c:a", "libmp3lame"};
    // Columns: start and length in seconds, then the length actually expected. A length past the
    // end is cut to what remains, e.g. 3 − 2.5 = 0.5 s, and a start past the end gives 0 s.
    QTest::newRow("mp3 from its start") << "stream.mp3" << mp3 << 0.0 << 1.0 << 1.0;
    QTest::newRow("mp3 from within") << "stream.mp3" << mp3 << 1.25 << 0.5 << 0.5;
    QTest::newRow("flac 96 kHz to its end") << "stream.flac" << QStringList{"-c:a", "flac"} << 2.5 << 60.0 << 0.5;
    QTest::newRow("past its end") << "stream.mp3" << mp3 << 100.0 << 1.0 << 0.0;
}

void TestPcmdumpProgram::streamsAStretchBare()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, encoding);
    QFETCH(double, from);
    QFETCH(double, seconds);
    QFETCH(double, expectedSeconds);
    // The FLAC row renders at 96 kHz, so the stream is resampled just as the WAV is.
    const QString input = makeTone(fileName, fileName.endsWith(".flac") ? 96000 : 44100, 2, encoding);
    QVERIFY(!input.isEmpty());
    QTemporaryDir tmp;
    // A full conversion first gives the reference samples the stream must match byte for byte.
    const Conversion whole = convert(input, tmp.path());
    QVERIFY(whole.printedLocation());
    QFile wav(whole.out[0].mid(int(strlen("Location: "))));
    QVERIFY(wav.open(QIODevice::ReadOnly));
    const QByteArray wavBytes = wav.readAll();
    // Removed before the streaming run, so the emptiness check at the end covers only the --stream
    // run.
    wav.remove();
    // Samples start after the "data" tag and its 4-byte size field.
    const QByteArray samples = wavBytes.mid(wavBytes.indexOf("data") + 8);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp.path());
    process.setProcessEnvironment(environment);
    process.start(pcmdump_, {"--stream", QString::number(from), QString::number(seconds), input});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
    const QByteArray streamed = process.readAllStandardOutput();
    // Output is 44.1 kHz stereo 16-bit, 4 bytes per frame; the tolerance is 1152 frames (4608
    // bytes).
    const qsizetype bytesPerSecond = 44100 * 4;
    QVERIFY2(qAbs(streamed.size() - expectedSeconds * bytesPerSecond) <= 4 * 1152,
             qPrintable(QString::number(streamed.size())));
    // Example "mp3 from within": start 1.25 s → frame 55125 → byte 220500, and about 0.5 × 176400
    // = 88200 bytes must match from there.
    QCOMPARE(streamed, samples.mid(qsizetype(from * 44100) * 4, streamed.size()));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestPcmdumpProgram::refusesABadStream_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("negative start") << QStringList{"--stream", "-1", "1", "song.mp3"};
    QTest::newRow("not a number") << QStringList{"--stream", "1s", "1", "song.mp3"};
    QTest::newRow("no length") << QStringList{"--stream", "1", "song.mp3"};
    // 90000 s is more than the 86400 s of a day.
    QTest::newRow("more than a day") << QStringList{"--stream", "0", "90000", "song.mp3"};
}

void TestPcmdumpProgram::refusesABadStream()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(pcmdump_, arguments);
    QVERIFY(process.waitForFinished(10000));
    // Each malformed --stream line exits with 2, prints usage on stderr and writes nothing to
    // stdout.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().startsWith("usage: pcmdump <audio file>\n"));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

QTEST_GUILESS_MAIN(TestPcmdumpProgram)
#include "tst_pcmdumpprogram.moc"
