#include "librarysongs.h"
#include "analysis/analysispool.h"
#include "library/dbelement.h"
#include "storerun.h"
#include "testenvironment.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <sched.h>
#include <cstdlib>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// A 1 MiB temporary folder of this test's own, mounted in a mount namespace
// of its own so that nothing outside sees it; empty when that cannot be done
// (not root).
QByteArray smallTempFolder;

void mountSmallTempFolder()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    char folder[] = "/tmp/velmora-small-tmp-XXXXXX";
    if (!::mkdtemp(folder))
        return;
    if (::mount("tmpfs", folder, "tmpfs", 0, "size=1m") != 0)
        return;
    smallTempFolder = folder;
    std::atexit([] {
        ::umount2(smallTempFolder.constData(), MNT_DETACH);
        ::rmdir(smallTempFolder.constData());
    });
}

// A stand-in song of about this size whose analysis gives 120.
QByteArray songOfSize(int bytes)
{
    QByteArray song("BPM: 120\n");
    while (song.size() < bytes)
        song += QByteArray(99, '#') + '\n';
    return song;
}

} // namespace

// Before each conversion the run checks that the temporary folder can take
// the song's WAV file beside those of the songs in hand.
class TestBeatFindTempSpace : public QObject
{
    Q_OBJECT

private slots:
    // The pool told a free-space figure of the test's own. A stand-in song of
    // n bytes is guessed at (n / 8000 + 1) * 176,400 + 4,096 bytes of WAV:
    // 533,296 for 16 kB, 709,696 for 24 kB, 886,096 for 32 kB.
    void songsWaitForRoom_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<int>>("refused"); // positions
        QTest::addColumn<int>("waiter"); // a position that starts only once the one before it is done, or -1
        const QList<int> large{32000, 24000, 16000};
        // The second does not fit beside the first; the third fits beside the second.
        QTest::newRow("waits for the song in hand") << 2 << qint64(1400000) << large << QList<int>() << 1;
        QTest::newRow("one at a time") << 1 << qint64(1400000) << large << QList<int>() << 1;
        QTest::newRow("too big even with the one in hand gone")
            << 2 << qint64(1400000) << QList<int>{16000, 96000, 16000} << QList<int>{1} << -1;
        // Waits beside the first, then finds it does not fit alone either.
        QTest::newRow("waits, then too big alone")
            << 2 << qint64(800000) << QList<int>{16000, 32000, 16000} << QList<int>{1} << -1;
        QTest::newRow("too big for an empty folder") << 1 << qint64(500000) << QList<int>{16000} << QList<int>{0} << -1;
    }
    void songsWaitForRoom()
    {
        QFETCH(int, jobs);
        QFETCH(qint64, freeBytes);
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, refused);
        QFETCH(int, waiter);
        StandIns standIns;
        QStringList songs;
        for (int i = 0; i < sizes.size(); ++i)
            songs << standIns.addSong(QStringLiteral("s%1").arg(i), songOfSize(sizes[i]));
        AnalysisPool pool;
        pool.converterPath = standIns.converterPath();
        pool.analyserPath = standIns.analyserPath();
        pool.tempBytesFree = [freeBytes] { return freeBytes; };
        QList<SongJobResult> results;
        connect(&pool, &AnalysisPool::released, this, [&](int, const SongJobResult &result) { results << result; });
        QSignalSpy finished(&pool, &AnalysisPool::finished);
        pool.start(int(songs.size()), jobs, [&](int position) { return songs.at(position); });
        QVERIFY(finished.count() == 1 || finished.wait(20000));

        QCOMPARE(results.size(), songs.size());
        for (int i = 0; i < songs.size(); ++i) {
            if (refused.contains(i)) {
                QCOMPARE(results[i].outcome, SongJobResult::NoRoom);
                QVERIFY2(results[i].reason.contains("its WAV file needs about"), qPrintable(results[i].reason));
            } else {
                QCOMPARE(results[i].outcome, SongJobResult::Analysed);
            }
        }
        const QStringList calls = standIns.calls();
        if (waiter > 0) {
            const qsizetype analysedBefore =
                calls.indexOf(QStringLiteral("analyse %1/s%2.wav").arg(standIns.wavDir()).arg(waiter - 1));
            const qsizetype convertedAfter = calls.indexOf(QStringLiteral("convert ") + songs.at(waiter));
            QVERIFY2(analysedBefore >= 0 && convertedAfter > analysedBefore, qPrintable(calls.join('\n')));
        }
        QCOMPARE(calls.filter(QRegularExpression("^convert ")).size(), songs.size() - refused.size());
        QCOMPARE(standIns.wavFiles(), QStringList());
    }

    // A run in a small tmpfs: the folder's real free space.
    void songsThatDoNotFitArePassedOver_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QStringList>("passedOver");
        // A 9-byte song is guessed at about 180 kB of WAV, a 100 kB one at
        // over 2 MB.
        QTest::newRow("too big alone") << 1 << QList<int>{9, 100000, 9} << QStringList{"2"};
        QTest::newRow("too big beside another") << 2 << QList<int>{9, 100000, 9} << QStringList{"2"};
        // 8 kB songs are guessed at about 350 kB each: two fit in 1 MiB, the
        // third waits until the first two are done.
        QTest::newRow("too many at once") << 3 << QList<int>{8000, 8000, 8000} << QStringList();
        QTest::newRow("one after the other") << 1 << QList<int>{8000, 8000, 8000} << QStringList();
    }
    void songsThatDoNotFitArePassedOver()
    {
        if (smallTempFolder.isEmpty())
            QSKIP("needs root to mount a small temporary folder");
        QFETCH(int, jobs);
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, passedOver);
        StoreRun run(jobs);
        QStringList ids;
        for (int i = 0; i < sizes.size(); ++i) {
            const QString id = QString::number(i + 1);
            run.addSong(id, "Song " + id, run.standIns.addSong("s" + id, songOfSize(sizes[i])));
            ids << id;
        }
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", smallTempFolder);
        const bool ended = run.runToEnd(ids);
        qputenv("TMPDIR", savedTmp);
        QVERIFY(ended);

        QStringList messages;
        for (const QString &id : ids) {
            const bool over = passedOver.contains(id);
            QCOMPARE(storeSong(run.store, id).bpm(), over ? 99 : 120);
            if (over)
                messages << "beatfind short of temporary space: Song " + id;
        }
        QString completed = QStringLiteral("beatfind has completed");
        if (!passedOver.isEmpty())
            completed += passedOver.size() == 1
                ? QStringLiteral("; 1 song could not be analysed")
                : QStringLiteral("; %1 songs could not be analysed").arg(passedOver.size());
        QCOMPARE(run.messages, messages << completed);
        QCOMPARE(run.standIns.callKinds().count("convert"), int(ids.size() - passedOver.size()));
        QCOMPARE(run.standIns.wavFiles(), QStringList());
        QCOMPARE(QDir(QString::fromLocal8Bit(smallTempFolder))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
};

VELMORA_TEST_MAIN_WITH(TestBeatFindTempSpace, mountSmallTempFolder())
#include "tst_beatfindtempspace.moc"
