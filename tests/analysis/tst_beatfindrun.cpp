/*
 * Runs the beat-finding pass against scripted converter and analyser programs, one song or a few
 * at a time, and checks what each case leaves behind: the stored BPM, alternative, first beat and
 * confidence, the status messages, the Problems list, the calls the scripts logged and the printed
 * output. RunFixture drives the full window, while StoreRun drives a BeatFindRun over a store of
 * its own with no window. The scripts can stop at named points ("wait_for", "reach") until a test
 * releases them, which lets a test act in the middle of a conversion or an analysis. Most tests
 * end by checking that no WAV file is left and that the run is idle, so a path that skipped its
 * clean-up would show up as a leftover file or a busy run.
 */
#include "analysis/beatfindrun.h"
#include "windowform.h"
#include "librarysongs.h"
#include "table/columns.h"
#include "dialoganswerer.h"
#include "library/dbelement.h"
#include "library/songhistory.h"
#include "outputcapture.h"
#include "runfixture.h"
#include "storerun.h"
#include "songfiles.h"
#include "table/problemlist.h"
#include "tags/tagreader.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QFileInfo>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// The closing status message. Counts of failed or locked songs are appended after "; ", so tests
// compare either this text alone or this text plus a suffix.
const QString completed = QStringLiteral("beatfind has completed");

// Returns an empty array when the file cannot be opened. Byte comparisons therefore only mean
// something when the file is known to exist.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a converter script that copies its input to the WAV path it is given and then reports the
// bit rate and sample rate passed in. With ("1411.2", "44100") the report line reads: report
// "$wav" 1411.2 44100. The format rows use it to vary one rate at a time.
QString oneSongReport(const QString &bitRate, const QString &sampleRate)
{
    return QStringLiteral("wav=$(wav_for \"$1\")\ncp \"$1\" \"$wav\"\nreport \"$wav\" %1 %2\n")
        .arg(bitRate, sampleRate);
}

} // namespace

// Single-song cases and whole-window workflows of the beat-finding run, each with its own fixture,
// so no state carries from one test to the next apart from the QSettings keys the tests remove
// themselves.
class TestBeatFindRun : public QObject
{
    Q_OBJECT

private slots:
    // One selected song through every outcome of the run. The song starts
    // with the BPM 99; its file holds what the stand-in analyser prints.
    void songOutcome_data()
    {
        // Besides "%1" and "FIFO", the value "FOLDER" puts a directory where the file should be.
        // Any other value is used as the location exactly as written.
        QTest::addColumn<QString>("location"); // %1 stands for the song file, FIFO for a FIFO in its place
        QTest::addColumn<bool>("isProtected");
        QTest::addColumn<QString>("converter");
        QTest::addColumn<QString>("analyser");
        QTest::addColumn<QByteArray>("analyserOutput");
        QTest::addColumn<QString>("message"); // followed by the title; empty: none
        QTest::addColumn<int>("bpm");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("problem"); // the reason in the Problems window; empty: none

        // Short names for the default scripts. The converter copies the song into the WAV folder,
        // and the analyser prints the song's contents, which here is the analyserOutput column.
        const QString copy = StandIns::copyingConverter;
        const QString print = StandIns::printingAnalyser;
        const QStringList both{"convert", "analyse"};
        const QStringList convertOnly{"convert"};
        const QString cantSolve = QStringLiteral("beatfind can't solve: ");
        const QString unsupported = QStringLiteral("beatfind unsupported format: ");
        const QString passingOver = QStringLiteral("beatfind passing over: ");
        const QString noTempo = QStringLiteral("the analyser found no tempo");

        // The normal path: both programs run once each, and the BPM 120 replaces the starting 99
        // with no message and no problem entry.
        QTest::newRow("tempo found") << "%1" << false << copy << print << QByteArray("BPM: 120\n") << "" << 120 << both
                                     << QString("");
        // A "//localhost" prefix on an absolute path still reaches the file, so 121 is stored.
        QTest::newRow("localhost location") << "//localhost%1" << false << copy << print << QByteArray("BPM: 121\n")
                                            << "" << 121 << both << QString("");
        // A protected record is named in a message and a problem entry, and neither program is
        // started.
        QTest::newRow("protected") << "%1" << true << copy << print << QByteArray("BPM: 120\n")
                                   << "beatfind skipping protected file: " << 99 << QStringList()
                                   << QString("copy-protected file");
        // An empty location and a bare host both count as a song with no file. There is no
        // per-song message, but there is a problem entry, so the closing message counts one
        // failure.
        QTest::newRow("empty location") << "" << false << copy << print << QByteArray("BPM: 120\n") << "" << 99
                                        << QStringList() << QString("the song has no file");
        QTest::newRow("location of a host only") << "//localhost" << false << copy << print << QByteArray("BPM: 120\n")
                                                 << "" << 99 << QStringList() << QString("the song has no file");
        // Appending ".gone" to the real path gives a location that names no file.
        QTest::newRow("missing file") << "%1.gone" << false << copy << print << QByteArray("BPM: 120\n")
                                      << "beatfind could not find: " << 99 << QStringList()
                                      << QString("file not found");
        // Something other than a regular file at the path is passed over before any conversion
        // starts.
        QTest::newRow("FIFO in the file's place")
            << "FIFO" << false << copy << print << QByteArray("BPM: 120\n") << passingOver << 99 << QStringList()
            << QString("it is not a regular file");
        QTest::newRow("folder in the file's place")
            << "FOLDER" << false << copy << print << QByteArray("BPM: 120\n") << passingOver << 99 << QStringList()
            << QString("it is a folder, not a file");
        // The converter kills itself before it writes anything, so the analyser is never called
        // and the BPM stays 99.
        QTest::newRow("converter crash") << "%1" << false << "kill -SEGV $$\n"
                                         << print << QByteArray("BPM: 120\n") << "" << 99 << convertOnly
                                         << QString("the converter crashed");
        // The same crash after the WAV file has been written. The run still removes that file, as
        // the wavFiles check in songOutcome shows.
        QTest::newRow("converter crash after its WAV file")
            << "%1" << false << copy + "kill -SEGV $$\n"
            << print << QByteArray("BPM: 120\n") << "" << 99 << convertOnly << QString("the converter crashed");
        // A bit rate of 1411.2 is not accepted as 1411, so the song is reported as an unsupported
        // format even though a WAV file exists.
        QTest::newRow("bit rate 1411.2") << "%1" << false << oneSongReport("1411.2", "44100") << print
                                         << QByteArray("BPM: 120\n") << unsupported << 99 << convertOnly
                                         << QString("cannot be decoded: the converter gave no WAV file");
        // The sample rate alone is wrong here: 48000 where 44100 is expected.
        QTest::newRow("sample rate 48000")
            << "%1" << false << oneSongReport("1411", "48000") << print << QByteArray("BPM: 120\n") << unsupported << 99
            << convertOnly << QString("cannot be decoded: the converter gave no WAV file");
        // With no report and a non-zero exit, the converter's stderr line becomes the reason shown
        // after "cannot be decoded: ".
        QTest::newRow("converter failure without report")
            << "%1" << false << "echo 'pcmdump: no audio stream' >&2\nexit 1\n"
            << print << QByteArray("BPM: 120\n") << unsupported << 99 << convertOnly
            << QString("cannot be decoded: pcmdump: no audio stream");
        // The report names a WAV file that was never written. The problem entry shows this, but no
        // per-song message appears.
        QTest::newRow("WAV missing after conversion") << "%1" << false << "report \"$WAVDIR/none.wav\" 1411 44100\n"
                                                      << print << QByteArray("BPM: 120\n") << "" << 99 << convertOnly
                                                      << QString("the converter's WAV file is missing");
        // A crash after conversion: both calls happen and the BPM stays 99.
        QTest::newRow("analyser crash") << "%1" << false << copy << "kill -SEGV $$\n"
                                        << QByteArray("BPM: 120\n") << "" << 99 << both
                                        << QString("the analyser crashed");
        // Each of these rows yields no usable tempo: no "BPM:" line, no output at all, 0, a value
        // just under 50, or text that is not a number. Every one ends with the can't-solve message
        // and the same reason.
        QTest::newRow("no BPM line") << "%1" << false << copy << print << QByteArray("tempo 120\n") << cantSolve << 99
                                     << both << noTempo;
        QTest::newRow("no output") << "%1" << false << copy << print << QByteArray() << cantSolve << 99 << both
                                   << noTempo;
        QTest::newRow("0") << "%1" << false << copy << print << QByteArray("BPM: 0\n") << cantSolve << 99 << both
                           << noTempo;
        QTest::newRow("49.99") << "%1" << false << copy << print << QByteArray("BPM: 49.99\n") << cantSolve << 99
                               << both << noTempo;
        // Whole-number rounding: 127.9 and 127.5 give 128, and 127.4 gives 127.
        QTest::newRow("127.9") << "%1" << false << copy << print << QByteArray("BPM: 127.9\n") << "" << 128 << both
                               << QString("");
        QTest::newRow("127.5 rounds up") << "%1" << false << copy << print << QByteArray("BPM: 127.5\n") << "" << 128
                                         << both << QString("");
        QTest::newRow("127.4 rounds down")
            << "%1" << false << copy << print << QByteArray("BPM: 127.4\n") << "" << 127 << both << QString("");
        // 200.9 is expected as 200, not 201, so a value just above 200 is brought down to 200
        // rather than rounded.
        QTest::newRow("200.9") << "%1" << false << copy << print << QByteArray("BPM: 200.9\n") << "" << 200 << both
                               << QString("");
        QTest::newRow("abc") << "%1" << false << copy << print << QByteArray("BPM: abc\n") << cantSolve << 99 << both
                             << noTempo;
        // A blank line before the BPM line, and a CR before the LF, do not stop the value from
        // being read.
        QTest::newRow("empty first line")
            << "%1" << false << copy << print << QByteArray("\nBPM: 88\n") << "" << 88 << both << QString("");
        QTest::newRow("CRLF") << "%1" << false << copy << print << QByteArray("BPM: 140\r\n") << "" << 140 << both
                              << QString("");
        // 1023 'x' bytes and then "BPM: 133" with no newline between them. The expected 133 shows
        // that the text after the first 1023 bytes is read as a new line.
        QTest::newRow("line longer than 1023 bytes, its tail a line of its own")
            << "%1" << false << copy << print << QByteArray(1023, 'x') + "BPM: 133\n"
            << "" << 133 << both << QString("");
    }
    // Builds one record with id "42" and title "Song One" from the row, runs to the end, and then
    // checks the BPM, the exact message list, the Problems list, the logged calls, the WAV folder
    // and the idle state.
    void songOutcome()
    {
        QFETCH(QString, location);
        QFETCH(bool, isProtected);
        QFETCH(QString, converter);
        QFETCH(QString, analyser);
        QFETCH(QByteArray, analyserOutput);
        QFETCH(QString, message);
        QFETCH(int, bpm);
        QFETCH(QStringList, calls);
        QFETCH(QString, problem);

        RunFixture run;
        run.standIns.setConverter(converter);
        run.standIns.setAnalyser(analyser);
        const QString song = run.standIns.addSong(QStringLiteral("song one.mp3"), analyserOutput);
        // The file is created first so its path is known, then removed and replaced. Location is
        // set to the bare path, which has no "%1" for arg() to fill.
        if (location == QLatin1String("FIFO")) {
            QVERIFY(QFile::remove(song));
            QCOMPARE(::mkfifo(QFile::encodeName(song).constData(), 0600), 0);
            location = song;
        } else if (location == QLatin1String("FOLDER")) {
            QVERIFY(QFile::remove(song));
            QVERIFY(QDir().mkdir(song));
            location = song;
        }
        // arg() is applied only when the row has "%1", so "", "//localhost" and the special paths
        // go through unchanged.
        run.addSong(QStringLiteral("42"), QStringLiteral("Song One"),
                    location.contains(QLatin1String("%1")) ? location.arg(song) : location,
                    [isProtected](DBelement &record) { record.isProtected = isProtected; });
        run.select({QStringLiteral("42")});

        QVERIFY(run.runToEnd());
        QCOMPARE(librarySong(QStringLiteral("42")).bpm(), bpm);
        QStringList messages;
        if (!message.isEmpty())
            messages << message + QStringLiteral("Song One");
        // The expected list is the optional per-song message with the title appended, then the
        // closing message. For example, the missing-file row expects "beatfind could not find:
        // Song One" and then "beatfind has completed; 1 song could not be analysed".
        QCOMPARE(
            run.messages,
            messages << (problem.isEmpty() ? completed : completed + QStringLiteral("; 1 song could not be analysed")));
        // Each song passed over or failed on is named, with the reason, until the user clears the list.
        const ProblemList &problems = *run.window->problems;
        QCOMPARE(problems.size(), problem.isEmpty() ? 0 : 1);
        if (!problem.isEmpty()) {
            QCOMPARE(problems.at(0).activity, QStringLiteral("BeatFind"));
            QCOMPARE(problems.at(0).reason, problem);
            // The file in a problem entry is the song's path, its title when there is no location,
            // or the ".gone" path for the missing-file row.
            QVERIFY(problems.at(0).file == song || problems.at(0).file == QStringLiteral("Song One")
                    || problems.at(0).file.endsWith(QStringLiteral(".gone")));
        }
        QCOMPARE(run.callKinds(), calls);
        QCOMPARE(run.standIns.wavFiles(), QStringList());
        QVERIFY(run.isIdle());
        // The window counts as modified even in rows where nothing was analysed.
        QVERIFY(run.window->modified);
    }

    // The run keeps the runner-up level the analyser names and moves what it
    // finds into the preferred range; the song starts with the BPM 99.
    void alternativeAndPreferredRange_data()
    {
        QTest::addColumn<QByteArray>("analyserOutput");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("startAlternative");
        QTest::addColumn<int>("bpm");
        QTest::addColumn<int>("alternative");
        QTest::addColumn<bool>("solved");
        // 63.5 rounds to 64. The named runner-up 127 is kept because its whole number differs from
        // the BPM.
        QTest::newRow("unsure") << QByteArray("BPM: 63.5\nAlternative: 127\n") << "50-200" << 0 << 64 << 127 << true;
        // A result with no Alternative line clears the earlier 150 to 0.
        QTest::newRow("sure replaces an earlier Alternative")
            << QByteArray("BPM: 120\n") << "50-200" << 150 << 120 << 0 << true;
        QTest::newRow("garbage Alternative ignored")
            << QByteArray("BPM: 120\nAlternative: quick\n") << "50-200" << 0 << 120 << 0 << true;
        // 119.6 rounds to 120, the same whole BPM as 120.2, so it is dropped.
        QTest::newRow("Alternative of the same whole BPM ignored")
            << QByteArray("BPM: 120.2\nAlternative: 119.6\n") << "50-200" << 0 << 120 << 0 << true;
        // 63.5 lies below 70, so it is doubled to 127, and the rounded original 64 becomes the
        // alternative.
        QTest::newRow("doubled into 70-140") << QByteArray("BPM: 63.5\n") << "70-140" << 0 << 127 << 64 << true;
        // 172 lies above 160, so it is halved to 86. The original 172 takes the alternative's
        // place, and the named 115 is not kept.
        QTest::newRow("halved into 80-160")
            << QByteArray("BPM: 172\nAlternative: 115\n") << "80-160" << 0 << 86 << 172 << true;
        // Halving 150 gives 75 and doubling gives 300. Neither lies within 100-110, so 150 stays.
        QTest::newRow("no octave lands inside 100-110")
            << QByteArray("BPM: 150\n") << "100-110" << 0 << 150 << 0 << true;
        // An unsolved song keeps its starting BPM 99 and its starting alternative 150, and the
        // named 120 is ignored.
        QTest::newRow("unsolved keeps BPM and Alternative")
            << QByteArray("BPM: 0\nAlternative: 120\n") << "70-140" << 150 << 99 << 150 << false;
    }
    void alternativeAndPreferredRange()
    {
        QFETCH(QByteArray, analyserOutput);
        QFETCH(QString, range);
        QFETCH(int, startAlternative);
        QFETCH(int, bpm);
        QFETCH(int, alternative);
        QFETCH(bool, solved);
        // Written before the run is built and removed right after it, so later tests see the
        // default range again.
        QSettings().setValue(QStringLiteral("preferredBpmRange"), range);
        StoreRun run;
        const LibraryModel model(run.store);
        const DBelement &record =
            run.addSong("7", "Level", run.standIns.addSong("level", analyserOutput),
                        [startAlternative](DBelement &song) { song.setBpmAlternative(startAlternative); });
        QVERIFY(run.runToEnd({"7"}));
        QSettings().remove(QStringLiteral("preferredBpmRange"));
        QCOMPARE(record.bpm(), bpm);
        QCOMPARE(record.bpmAlternative(), alternative);
        // The BPM cell's tooltip reads "Maybe N" only when an alternative is set, and is empty
        // when it is 0.
        QCOMPARE(model.index(model.rowOf("7"), ColumnBpm).data(Qt::ToolTipRole).toString(),
                 alternative ? QStringLiteral("Maybe %1").arg(alternative) : QString());
        QCOMPARE(run.messages.first(), solved ? completed : QStringLiteral("beatfind can't solve: Level"));
    }

    // A found tempo brings its first beat and its confidence, which replace
    // the song's own; an unsolved song keeps them. The table shows the
    // confidence in hundredths.
    void firstBeatAndConfidenceComeWithTheTempo_data()
    {
        QTest::addColumn<QByteArray>("analyserOutput");
        // The setup gives 1.25 and 0.3. A found tempo replaces both, using -1 for any value it
        // does not name.
        QTest::addColumn<double>("firstBeat"); // -1: none
        QTest::addColumn<double>("confidence"); // -1: none
        QTest::newRow("found") << QByteArray("BPM: 120\nFirstBeat: 0.512\nConfidence: 0.81\n") << 0.512 << 0.81;
        // A FirstBeat line before the BPM line still counts. Confidence is not named, so the
        // starting 0.3 becomes -1.
        QTest::newRow("before the BPM line") << QByteArray("FirstBeat: 0.25\nBPM: 120\n") << 0.25 << -1.;
        QTest::newRow("none named") << QByteArray("BPM: 120\n") << -1. << -1.;
        // Negative values and "nan" are stored as none (-1), not as read.
        QTest::newRow("negative") << QByteArray("BPM: 120\nFirstBeat: -2\nConfidence: -1\n") << -1. << -1.;
        QTest::newRow("not a number") << QByteArray("BPM: 120\nFirstBeat: nan\nConfidence: nan\n") << -1. << -1.;
        // With no tempo found, the named 0.5 and 0.9 are ignored and the setup values stay.
        QTest::newRow("no tempo") << QByteArray("BPM: 0\nFirstBeat: 0.5\nConfidence: 0.9\n") << 1.25 << 0.3;
    }
    void firstBeatAndConfidenceComeWithTheTempo()
    {
        QFETCH(QByteArray, analyserOutput);
        QFETCH(double, firstBeat);
        QFETCH(double, confidence);
        StoreRun run;
        const LibraryModel model(run.store);
        const DBelement &record =
            run.addSong("7", "Beat", run.standIns.addSong("beat", analyserOutput), [](DBelement &song) {
                song.setFirstBeatSeconds(1.25);
                song.setLevelConfidence(0.3);
            });
        QVERIFY(run.runToEnd({"7"}));
        QCOMPARE(record.firstBeatSeconds(), firstBeat);
        QCOMPARE(record.levelConfidence(), confidence);
        // The cell shows the confidence as a rounded percentage, so 0.81 reads "81%". It is empty
        // when the confidence is none.
        QCOMPARE(cellText(&model, model.rowOf("7"), ColumnConfidence),
                 confidence < 0 ? QString() : QStringLiteral("%1%").arg(qRound(confidence * 100)));
    }

    // Locked songs are not analysed and keep their BPM, Alternative and file
    // as they are, whether the run takes one song at a time or several; the
    // end of the run counts them.
    void lockedSongsKeepTheirBpm_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::newRow("one at a time") << 1;
        // The same expectations must hold with three jobs running at once.
        QTest::newRow("side by side") << 3;
    }
    void lockedSongsKeepTheirBpm()
    {
        QFETCH(int, jobs);
        if (!haveFfmpeg())
            QSKIP("ffmpeg is needed to make the song files");
        RunFixture run(jobs);
        // The setting and the checked menu action are both turned on, so the run writes BPM tags
        // to the files after it finishes.
        QSettings().setValue(QStringLiteral("writeBpmAfterBeatFind"), true);
        windowForm(run.window).actionWrite_BPM_after_BeatFind->setChecked(true);
        // The analyser ignores its input and always prints 127.5, which is stored as 128.
        run.standIns.setAnalyser(QStringLiteral("echo 'BPM: 127.5'\n"));
        QTemporaryDir music;
        QMap<QString, QByteArray> before;
        for (const QString name : {"1", "2", "3", "4"}) {
            const QString path = music.filePath(name + QStringLiteral(".mp3"));
            QVERIFY(makeSongFile(path, {QStringLiteral("title=") + name}));
            before[name] = fileBytes(path);
            // Song 2 is locked with BPM 99 and alternative 150, and song 3 is locked with BPM 0.
            // Songs 1 and 4 stay unlocked.
            run.addSong(name, QStringLiteral("Song ") + name, path, [&name](DBelement &record) {
                if (name == QLatin1String("2")) {
                    record.setBpmAlternative(150);
                    record.setBpmLocked(true);
                } else if (name == QLatin1String("3")) {
                    record.setBPM(0);
                    record.setBpmLocked(true);
                }
            });
        }
        run.select({"1", "2", "3", "4"});
        QVERIFY(run.runToEnd());
        QSettings().remove(QStringLiteral("writeBpmAfterBeatFind"));

        // Sorted, because with several jobs the order of the logged calls can vary. Only the two
        // unlocked songs reach the scripts.
        QStringList calls = run.callKinds();
        calls.sort();
        QCOMPARE(calls, (QStringList{"analyse", "analyse", "convert", "convert"}));
        QCOMPARE(librarySong("1").bpm(), 128);
        QCOMPARE(librarySong("4").bpm(), 128);
        QCOMPARE(librarySong("2").bpm(), 99);
        QCOMPARE(librarySong("2").bpmAlternative(), 150);
        QCOMPARE(librarySong("3").bpm(), 0);
        QVERIFY(run.messages.contains(completed + QStringLiteral("; 2 locked songs kept their BPM")));
        // The unlocked songs' files get their new BPM; the locked ones' stay
        // byte for byte as they were.
        QTRY_VERIFY_WITH_TIMEOUT(!run.window->tagWrites.isBusy(), 20000);
        // The tag writes run after the run ends, which is why the busy flag is awaited before the
        // files are read.
        for (const QString name : {"1", "4"}) {
            const std::optional<SongTags> tags = readSongTags(QFile::encodeName(music.filePath(name + ".mp3")));
            QVERIFY(tags);
            QCOMPARE(tags->bpm, QStringLiteral("128"));
        }
        // Locked songs' files must match the bytes read before the run, which shows no tag was
        // written to them.
        QCOMPARE(fileBytes(music.filePath("2.mp3")), before["2"]);
        QCOMPARE(fileBytes(music.filePath("3.mp3")), before["3"]);
        for (const QString &message : std::as_const(run.messages))
            QVERIFY2(!message.startsWith(QLatin1String("BPM not written")), qPrintable(message));
        QVERIFY(run.isIdle());
    }

    // A song locked while the analyser works on it keeps its BPM too.
    void songLockedDuringItsAnalysisKeepsItsBpm()
    {
        RunFixture run;
        // The analyser stops at the "analysing" point until "go" is released, which leaves room to
        // lock the song mid-analysis.
        run.standIns.setAnalyser(QStringLiteral("reach analysing\nwait_for go\necho 'BPM: 140'\n"));
        run.addSong("5", "Late", run.standIns.addSong("late", QByteArray()));
        run.select({"5"});
        run.window->BeatFind();
        QTRY_VERIFY_WITH_TIMEOUT(run.standIns.reached(QStringLiteral("analysing")), 20000);
        windowForm(run.window).actionLock_BPM->trigger();
        QVERIFY(librarySong("5").bpmLocked());
        run.standIns.release(QStringLiteral("go"));
        QVERIFY(run.waitForEnd());
        // The analyser's 140 arrives after the lock, so it is discarded and the starting 99 stays.
        QCOMPARE(librarySong("5").bpm(), 99);
        QCOMPARE(run.messages.last(), completed + QStringLiteral("; 1 locked song kept its BPM"));
    }

    // The review a user makes: find the songs around 170 (their halves
    // count), lock two, BeatFind over everything; the two keep their BPM,
    // one Undo takes the whole run back, and the songs go out as a playlist.
    void reviewLockRunUndoExport()
    {
        RunFixture run;
        QTemporaryDir dir;
        // Song 2's BPM 85 is half of 170, so the filter "~bpm:165-180" is expected to show Run,
        // Half and Near (3 rows) and leave out Slow.
        const QList<QPair<QString, int>> songs{{"Run", 170}, {"Half", 85}, {"Near", 176}, {"Slow", 120}};
        for (int i = 0; i < songs.size(); ++i) {
            const QString id = QString::number(i + 1);
            const int bpm = songs[i].second;
            run.addSong(id, songs[i].first, run.standIns.addSong(id, "BPM: 127.5\n"),
                        [bpm](DBelement &record) { record.setBPM(bpm); });
        }
        Tagdesk &window = *run.window;
        windowForm(window).filterBar->setText(QStringLiteral("~bpm:165-180"));
        QTRY_COMPARE(window.filterModel->rowCount(), 3);
        run.select({"1", "2"});
        windowForm(window).actionLock_BPM->trigger();
        QVERIFY(librarySong("1").bpmLocked() && librarySong("2").bpmLocked());

        const QString libraryPath = dir.filePath(QStringLiteral("library.tgd"));
        // The library is saved before the run so a single Undo can be checked byte for byte
        // against this copy.
        QVERIFY(window.writeLibrary(libraryPath));
        const QByteArray beforeRun = fileBytes(libraryPath);
        windowForm(window).filterBar->clear();
        QTRY_COMPARE(window.filterModel->rowCount(), 4);
        windowForm(window).tableWidget->selectAll();
        // Every row is selected. The locked songs keep 170 and 85, and the others take 128 from
        // the analyser's 127.5.
        QVERIFY(run.runToEnd());
        QCOMPARE(librarySong("1").bpm(), 170);
        QCOMPARE(librarySong("2").bpm(), 85);
        QCOMPARE(librarySong("3").bpm(), 128);
        QCOMPARE(librarySong("4").bpm(), 128);
        QVERIFY(run.messages.contains(completed + QStringLiteral("; 2 locked songs kept their BPM")));

        QCOMPARE(windowForm(window).actionUndo->text(), QStringLiteral("Undo BeatFind"));
        // The whole run is one history step, so a single Undo brings back the file saved before
        // the run.
        windowForm(window).actionUndo->trigger();
        QVERIFY(window.writeLibrary(libraryPath));
        QCOMPARE(fileBytes(libraryPath), beforeRun);

        // After the Undo, Near is back at 176, so the same filter again gives three rows, and
        // those become the exported playlist.
        windowForm(window).filterBar->setText(QStringLiteral("~bpm:165-180"));
        QTRY_COMPARE(window.filterModel->rowCount(), 3);
        const QString playlistPath = dir.filePath(QStringLiteral("run.m3u8"));
        DialogAnswerer answers;
        answers.fileDialog(playlistPath);
        window.exportPlaylist();
        QStringList entries;
        // Lines starting with '#' are playlist directives and blank lines are skipped. The rest
        // are song locations.
        for (const QByteArray &line : fileBytes(playlistPath).split('\n')) {
            if (!line.isEmpty() && !line.startsWith('#'))
                entries << QString::fromUtf8(line);
        }
        entries.sort();
        QCOMPARE(entries,
                 (QStringList{librarySong("1").text(SongField::Location), librarySong("2").text(SongField::Location),
                              librarySong("3").text(SongField::Location)}));
    }

    // A cancelled run is one step too: the songs done before the cancel.
    void aCancelledRunIsOneStep()
    {
        RunFixture run;
        // Each song pauses at "analysing" until "go" is released. Only the first song reaches that
        // point before the cancel.
        run.standIns.setAnalyser(QStringLiteral("reach analysing\nwait_for go\necho 'BPM: 140'\n"));
        for (const QString id : {"1", "2", "3"})
            run.addSong(id, QStringLiteral("Song ") + id, run.standIns.addSong(id, QByteArray()));
        QTemporaryDir dir;
        const QString libraryPath = dir.filePath(QStringLiteral("library.tgd"));
        QVERIFY(run.window->writeLibrary(libraryPath));
        const QByteArray beforeRun = fileBytes(libraryPath);
        run.select({"1", "2", "3"});
        run.window->BeatFind();
        QTRY_VERIFY_WITH_TIMEOUT(run.standIns.reached(QStringLiteral("analysing")), 20000);
        // Undo stays unavailable while the run is still going.
        QVERIFY(!windowForm(run.window).actionUndo->isEnabled());
        // The cancel comes while song 1 is held. Releasing "go" lets song 1 finish with 140, and
        // song 3 is never started, so it stays at 99.
        windowForm(run.window).convertCancelButton->click();
        run.standIns.release(QStringLiteral("go"));
        QVERIFY(run.waitForEnd());
        QCOMPARE(librarySong("1").bpm(), 140);
        QCOMPARE(librarySong("3").bpm(), 99);
        // A cancelled run is still recorded, as one history step.
        QCOMPARE(run.window->history->steps().count(), 1);
        windowForm(run.window).actionUndo->trigger();
        QVERIFY(run.window->writeLibrary(libraryPath));
        QCOMPARE(fileBytes(libraryPath), beforeRun);
    }

    void childThatCannotStartIsPassedOver_data()
    {
        QTest::addColumn<bool>("converterStarts");
        QTest::addColumn<QStringList>("calls");
        // When the converter cannot start, nothing is logged. When only the analyser is missing,
        // both conversions are logged but no analysis.
        QTest::newRow("converter") << false << QStringList();
        QTest::newRow("analyser") << true << QStringList{"convert", "convert"};
    }
    void childThatCannotStartIsPassedOver()
    {
        QFETCH(bool, converterStarts);
        QFETCH(QStringList, calls);
        StoreRun run;
        // A path that names no program, set on whichever program this row leaves missing.
        const QString missing = run.standIns.wavDir() + QStringLiteral("/../no such program");
        (converterStarts ? run.run.analyserPath : run.run.converterPath) = missing;
        for (const QString &id : {QStringLiteral("1"), QStringLiteral("2")})
            run.addSong(id, QStringLiteral("Song ") + id, run.standIns.addSong(id, "BPM: 120\n"));
        QVERIFY(run.runToEnd({"1", "2"}));
        QCOMPARE(run.standIns.callKinds(), calls);
        QCOMPARE(run.messages, QStringList{completed + QStringLiteral("; 2 songs could not be analysed")});
        QCOMPARE(run.problems.size(), 2);
        // Each song gets a problem entry whose reason starts with "cannot start ", and no BPM
        // changes.
        QVERIFY(run.problems.at(0).second.startsWith(QStringLiteral("cannot start ")));
        QCOMPARE(storeSong(run.store, QStringLiteral("1")).bpm(), 99);
        QCOMPARE(storeSong(run.store, QStringLiteral("2")).bpm(), 99);
        QCOMPARE(run.standIns.wavFiles(), QStringList());
        QVERIFY(run.isIdle());
    }

    // Checks that conversions follow the window's selection order, not the order of the ids.
    void songsGoInTheOrderOfTheSelectedItems()
    {
        RunFixture run;
        const QStringList ids{"10", "20", "30"};
        QMap<QString, QString> songOfId;
        for (int i = 0; i < ids.size(); ++i) {
            songOfId[ids[i]] = run.standIns.addSong(ids[i], "BPM: " + QByteArray::number(101 + i) + "\n");
            run.addSong(ids[i], QStringLiteral("Title %1").arg(i), songOfId[ids[i]]);
        }
        // The expected order comes from the window's own list of selected keys, so the test holds
        // whatever order the selection model reports.
        run.select({"30", "10", "20"});
        QStringList expected;
        for (const std::string &key : run.window->selectedSongKeys())
            expected << QStringLiteral("convert ") + songOfId[QString::fromStdString(key)];
        QCOMPARE(expected.size(), 3);

        QVERIFY(run.runToEnd());
        QStringList conversions = run.standIns.calls().filter(QRegularExpression("^convert "));
        QCOMPARE(conversions, expected);
        // Each song still gets its own BPM, 101, 102 and 103, whatever order it was processed in.
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(librarySong(ids[i]).bpm(), 101 + i);
        QCOMPARE(run.messages, QStringList{completed});
        QCOMPARE(run.standIns.wavFiles(), QStringList());
    }

    // The run itself works on a store of its own and says how it went
    // through its signals; the library the window shows is never touched.
    void runNeedsNoWindow()
    {
        // The window's library size is taken first, so the test can show the run added nothing to
        // it.
        const size_t librarySongs = SongStore::library().size();
        StoreRun run;
        run.addSong(QStringLiteral("1"), QStringLiteral("Title 1"),
                    run.standIns.addSong(QStringLiteral("one.mp3"), "BPM: 128\n"));
        run.addSong(QStringLiteral("2"), QStringLiteral("Title 2"),
                    run.standIns.addSong(QStringLiteral("two.mp3"), "BPM: 140\n"),
                    [](DBelement &record) { record.setBpmLocked(true); });
        run.addSong(QStringLiteral("3"), QStringLiteral("Title 3"),
                    run.standIns.wavDir() + QStringLiteral("/gone.mp3"));
        // The spies observe the run's own signals, with no window attached.
        QSignalSpy finished(&run.run, &BeatFindRun::finished);
        QSignalSpy found(&run.run, &BeatFindRun::bpmFound);
        QSignalSpy done(&run.run, &BeatFindRun::songsDone);
        OutputCapture output;
        QVERIFY(run.runToEnd({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        // One song is solved, one is locked and one has no file. Both counts carried by the first
        // finished signal are 1.
        QCOMPARE(finished[0][0].toInt(), 1);
        QCOMPARE(finished[0][1].toInt(), 1);
        QVERIFY(run.isIdle());
        QCOMPARE(storeSong(run.store, QStringLiteral("1")).bpm(), 128);
        QCOMPARE(storeSong(run.store, QStringLiteral("2")).bpm(), 99);
        QCOMPARE(storeSong(run.store, QStringLiteral("3")).bpm(), 99);
        // Only the solved song reports a found BPM. The missing file is the only problem, and the
        // last songsDone count, 3, includes every song.
        QCOMPARE(found.count(), 1);
        QCOMPARE(run.problems.size(), 1);
        QCOMPARE(run.problems[0].second, QStringLiteral("file not found"));
        QCOMPARE(done.last()[0].toInt(), 3);
        QCOMPARE(run.standIns.wavFiles(), QStringList());
        QCOMPARE(SongStore::library().size(), librarySongs);
    }

    // Each passed-over song's message replaces the one before it in the status bar, so only the
    // last one stays visible.
    void passedOverSongsReplaceEachOthersMessages()
    {
        RunFixture run;
        run.addSong("1", "Gone A", run.standIns.wavDir() + "/gone-a.mp3");
        run.addSong("2", "Locked", run.standIns.addSong("locked", "BPM: 120\n"),
                    [](DBelement &record) { record.isProtected = true; });
        run.addSong("3", "Gone B", run.standIns.wavDir() + "/gone-b.mp3");
        run.select({"1", "2", "3"});
        // No song needs a child program, so the whole run, its closing message included, ends
        // inside this one call.
        run.window->BeatFind();
        // All three are passed over within the one step that BeatFind runs.
        QVERIFY(run.isIdle());
        QCOMPARE(run.messages,
                 (QStringList{"beatfind could not find: Gone A", "beatfind skipping protected file: Locked",
                              "beatfind could not find: Gone B",
                              completed + QStringLiteral("; 3 songs could not be analysed")}));
        QCOMPARE(windowForm(run.window).statusbar->currentMessage(), run.messages.last());
        QCOMPARE(run.callKinds(), QStringList());
    }

    // With nothing selected, the run completes at once without calling either program, yet it
    // still marks the window as modified.
    void noSelectionCompletesAtOnce()
    {
        RunFixture run;
        run.addSong("1", "Not Selected", run.standIns.addSong("1", "BPM: 120\n"));
        run.window->BeatFind();
        QVERIFY(run.isIdle());
        QCOMPARE(run.messages, QStringList{completed});
        QVERIFY(run.window->modified);
        QCOMPARE(run.callKinds(), QStringList());
    }

    void warningAnsweredNoThenYes()
    {
        RunFixture run;
        // Reset so the warning dialog appears again in this test.
        run.window->haveWarned = false;
        run.addSong("1", "Song", run.standIns.addSong("1", "BPM: 150\n"));
        run.select({"1"});
        DialogAnswerer answers;
        // The answers are used in order: No for this first BeatFind and Yes for the next one.
        answers.messageBox(QMessageBox::No).messageBox(QMessageBox::Yes);

        run.window->BeatFind();
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen[0].title, QStringLiteral("BeatFind Warning"));
        QVERIFY(answers.seen[0].text.startsWith("BeatFind imports your music"));
        QVERIFY(answers.seen[0].text.contains("No iTunes is opened."));
        QVERIFY(answers.seen[0].text.endsWith("Do you want to proceed?"));
        // Declining leaves nothing changed, with no run and no messages.
        QVERIFY(!run.window->modified);
        QVERIFY(run.isIdle());
        QVERIFY(run.messages.isEmpty());

        QVERIFY(run.runToEnd());
        QCOMPARE(answers.seen.size(), 2);
        QCOMPARE(librarySong("1").bpm(), 150);

        // Accepted once, never asked again.
        QVERIFY(run.runToEnd());
        QCOMPARE(answers.seen.size(), 2);
        // Two completed runs, each with one convert and one analyse, give four calls. No dialog
        // appears the second time.
        QCOMPARE(run.callKinds().size(), 4);
    }

    // Ticked, "Do not show this again" holds for later sessions too.
    void warningNotShownAgainWhenTicked()
    {
        {
            RunFixture run;
            run.window->haveWarned = false;
            run.addSong("1", "Song", run.standIns.addSong("1", "BPM: 150\n"));
            run.select({"1"});
            DialogAnswerer answers;
            // The second argument ticks "Do not show this again", which is stored in QSettings and
            // so outlasts this fixture.
            answers.messageBox(QMessageBox::Yes, true);
            QVERIFY(run.runToEnd());
            QCOMPARE(answers.seen.size(), 1);
            QCOMPARE(librarySong("1").bpm(), 150);
        }
        RunFixture nextSession;
        nextSession.window->haveWarned = false;
        nextSession.addSong("2", "Song", nextSession.standIns.addSong("2", "BPM: 140\n"));
        nextSession.select({"2"});
        DialogAnswerer answers;
        QVERIFY(nextSession.runToEnd());
        QVERIFY(answers.seen.isEmpty());
        QCOMPARE(librarySong("2").bpm(), 140);
        // Removed so later tests see the warning again.
        QSettings().remove(QStringLiteral("beatFindWarningOff"));
    }

    // An iTunes library copied from a Windows computer: BeatFind asks once
    // where its music folder lies here, remembers it and finds the song.
    void copiedItunesLibraryAsksWhereItsSongsAre()
    {
        // Places a library export from another computer in the home music folder. The file is
        // removed at the end of the test.
        const QString library = QDir::homePath() + "/Music/iTunes/iTunes Music Library.xml";
        QVERIFY(QDir().mkpath(QFileInfo(library).path()));
        QFile::remove(library);
        QVERIFY(
            QFile::copy(qEnvironmentVariable("VELMORA_SOURCE") + "/tests/data/itunes/rkiv-python_iTunes.xml", library));
        RunFixture run;
        const QString song = run.standIns.addSong("Intro.mp3", "BPM: 140\n");
        const QString localRoot = QFileInfo(song).path();
        // The location is a drive-letter path from the other computer. Nothing at that path exists
        // here.
        run.addSong("1", "Intro", "//localhost/C:/Users/Ryan/Music/iTunes/iTunes Media/Intro.mp3");
        run.select({"1"});
        DialogAnswerer answers;
        // The folder dialog is answered with the local folder that holds the song's file.
        answers.fileDialog(localRoot);

        QVERIFY(run.runToEnd());
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen[0].kind, QStringLiteral("QFileDialog"));
        QVERIFY(answers.seen[0].title.contains("/C:/Users/Ryan/Music/iTunes/iTunes Media/"));
        QCOMPARE(librarySong("1").bpm(), 140);

        // Remembered: the next run goes straight to the song.
        editSong("1", [](DBelement &record) { record.setBPM("99"); });
        QVERIFY(run.runToEnd());
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(librarySong("1").bpm(), 140);
        // Clears the remembered folders and the copied library so later tests start without them.
        QSettings().remove("itunesRoots");
        QFile::remove(library);
    }

    // Songs whose files are known and present are analysed without an import.
    void knownFilesNeedNoImport()
    {
        RunFixture run;
        // No import has been loaded, yet a present file is still analysed, and no import signal is
        // emitted.
        run.window->itunesLoaded = false;
        run.addSong("1", "Song", run.standIns.addSong("1", "BPM: 150\n"));
        run.select({"1"});
        QSignalSpy imports(run.window.get(), &Tagdesk::musicSourceImported);
        QVERIFY(run.runToEnd());
        QCOMPARE(imports.count(), 0);
        QCOMPARE(librarySong("1").bpm(), 150);
    }

    void importThatCannotStartEndsTheRun()
    {
        RunFixture run;
        run.window->itunesLoaded = false;
        // A song whose file is not known yet needs the import.
        run.addSong("1", "Song", QString());
        run.select({"1"});
        DialogAnswerer answers; // the message that there is no music to import
        answers.messageBox(QMessageBox::Ok);

        run.window->BeatFind();
        QVERIFY(run.isIdle());
        QVERIFY(run.window->modified);
        // The run no longer waits for an import to end.
        emit run.window->musicSourceImported();
        QTest::qWait(50);
        QVERIFY(run.messages.filter(completed).isEmpty());
        QCOMPARE(run.callKinds(), QStringList());
        QCOMPARE(librarySong("1").bpm(), 99);
    }

    void labelAndCommandsFollowTheRun()
    {
        RunFixture run;
        // Each program waits for its own release, so the test can check the label at each stage.
        run.standIns.setConverter("wait_for converted\n" + StandIns::copyingConverter);
        run.standIns.setAnalyser("wait_for analysed\n" + StandIns::printingAnalyser);
        run.addSong("1", "Song", run.standIns.addSong("1", "BPM: 150\n"));
        run.select({"1"});
        Tagdesk &window = *run.window;

        window.BeatFind();
        // While the run goes on, BeatFind and Delete are disabled, and the label and Cancel button
        // are visible.
        QVERIFY(window.run->isRunning());
        QCOMPARE(windowForm(window).convertLabel->text(), QStringLiteral("Processing: Song (1 of 1)"));
        QVERIFY(!windowForm(window).convertLabel->isHidden());
        QVERIFY(!windowForm(window).convertCancelButton->isHidden());
        QVERIFY(!windowForm(window).actionBeatFind->isEnabled());
        QVERIFY(!windowForm(window).actionDelete->isEnabled());

        run.standIns.release("converted");
        // The label turns to "Calculating" once the analysis starts. Between the two stages
        // exactly one WAV file exists.
        QTRY_COMPARE(windowForm(window).convertLabel->text(), QStringLiteral("Calculating: Song (1 of 1)"));
        QVERIFY(!windowForm(window).actionDelete->isEnabled());
        QCOMPARE(run.standIns.wavFiles().size(), 1);

        run.standIns.release("analysed");
        QVERIFY(run.waitForEnd());
        QVERIFY(run.isIdle());
        QCOMPARE(librarySong("1").bpm(), 150);
    }

    // A message about one song stays 4 s, the end of the run 8 s; Qt's coarse
    // timers may fire up to 5 % early.
    void statusMessagesTimeOut()
    {
        RunFixture run;
        run.standIns.setConverter("wait_for converted\n" + StandIns::copyingConverter);
        // The missing song's message appears at once. Song 2's conversion is held, so the closing
        // message comes only after the release.
        run.addSong("1", "Gone", run.standIns.wavDir() + "/gone.mp3");
        run.addSong("2", "Song", run.standIns.addSong("2", "BPM: 150\n"));
        run.select({"1", "2"});
        QElapsedTimer clock;
        QList<qint64> cleared;
        connect(windowForm(run.window).statusbar, &QStatusBar::messageChanged, this, [&](const QString &message) {
            if (message.isEmpty())
                cleared << clock.elapsed();
        });

        clock.start();
        run.window->BeatFind();
        QCOMPARE(run.messages, QStringList{"beatfind could not find: Gone"});
        QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 1, 10000);
        // A 4 s timeout, minus 5 % for early timers, gives the lower bound of 3800. The upper
        // bound of 7000 leaves room for a slow machine.
        QVERIFY2(cleared[0] >= 3800 && cleared[0] < 7000, qPrintable(QString::number(cleared[0])));

        run.standIns.release("converted");
        QVERIFY(run.waitForEnd());
        clock.restart();
        QCOMPARE(run.messages.last(), completed + QStringLiteral("; 1 song could not be analysed"));
        QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 2, 15000);
        // 8 s minus 5 % gives 7600.
        QVERIFY2(cleared[1] >= 7600, qPrintable(QString::number(cleared[1])));
    }

    void outputLines()
    {
        RunFixture run;
        const QString song = run.standIns.addSong("song.mp3", "BPM: 120\n");
        run.addSong("1", "Song", "//localhost" + song);
        run.select({"1"});
        // The WAV file's name is the song's file name with ".wav" added, inside the WAV folder.
        const QString wav = run.standIns.wavDir() + "/song.mp3.wav";
        // The Qt debug line goes through the test logger, not standard output.
        const QtMessageHandler logger =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        QString out;
        {
            OutputCapture capture;
            QVERIFY(run.runToEnd());
            out = capture.out();
        }
        qInstallMessageHandler(logger);
        // The expected output: one "BeatFind" line, one "Processing" line, a line with the
        // application's folder, then each "Saw:" line the run read, each followed by an empty
        // line. The "//localhost" prefix is absent from the printed path.
        QCOMPARE(out,
                 QStringLiteral("BeatFind\n"
                                "Processing: %1\n"
                                "AppleScript: %2\n"
                                "Saw: Location: %3\n\n"
                                "Saw: BitRate: 1411\n\n"
                                "Saw: SampleRate: 44100\n\n"
                                "Saw: BPM: 120\n\n")
                     .arg(song, QCoreApplication::applicationDirPath(), wav));
    }
};

// Builds the test binary's main function for this class.
VELMORA_TEST_MAIN(TestBeatFindRun)
#include "tst_beatfindrun.moc"
