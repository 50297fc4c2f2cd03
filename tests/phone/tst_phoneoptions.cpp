// The phone tool's inputs: command lines, raw hex and song files.
#include "phoneoptions.h"
#include "songfile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestPhoneOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes contents to a new numbered .tsv in dir and returns its path, or an empty string if
    // the write is incomplete. The static counter gives each call, across all tests, its own name.
    QString songFile(const QByteArray &contents)
    {
        static int count = 0;
        const QString path = dir.filePath(QStringLiteral("songs%1.tsv").arg(++count));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return {};
        return path;
    }

private slots:
    void stepsKeepTheirOrderAndWantComesLast()
    {
        PhoneOptions options;
        QString error;
        // --want comes first in the arguments yet becomes no step; only --raw, --pause, --version,
        // --songs and --folder become steps, in the order given.
        QVERIFY(parsePhoneOptions({"sync", "10.0.0.2", "--want", "--raw", "07 00 00 00", "--pause", "250", "--version",
                                   "3", "--songs", "a.tsv", "--folder", "Music", "--timeout", "1.5"},
                                  &options, &error));
        QCOMPARE(options.command, PhoneOptions::Sync);
        QCOMPARE(options.host, QStringLiteral("10.0.0.2"));
        QVERIFY(options.wantBpms);
        // The time-out is read in seconds: "1.5" → 1500 ms.
        QCOMPARE(options.timeoutMs, 1500);
        QCOMPARE(int(options.steps.size()), 5);
        QCOMPARE(options.steps[0].kind, PhoneStep::Raw);
        // "--raw" takes hex with spaces between bytes: "07 00 00 00" → four bytes 07 00 00 00.
        QCOMPARE(options.steps[0].bytes, QByteArray::fromHex("07000000"));
        QCOMPARE(options.steps[1].kind, PhoneStep::Pause);
        QCOMPARE(options.steps[1].number, 250);
        QCOMPARE(options.steps[2].kind, PhoneStep::Version);
        QCOMPARE(options.steps[2].number, 3);
        QCOMPARE(options.steps[3].kind, PhoneStep::Songs);
        QCOMPARE(options.steps[3].path, QStringLiteral("a.tsv"));
        QCOMPARE(options.steps[4].kind, PhoneStep::Folder);
        QCOMPARE(options.steps[4].path, QStringLiteral("Music"));
    }

    // Asked for anywhere a command, a HOST or an option goes; it ends the parse.
    void recognisesHelp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("before anything else") << QStringList{"--help", "sync"};
        QTest::newRow("for sync") << QStringList{"sync", "--help"};
        // -h after other options still yields Help, even though "--raw 00" alone is refused for
        // listen.
        QTest::newRow("among options") << QStringList{"listen", "--timeout", "5", "-h", "--raw", "00"};
    }
    void recognisesHelp()
    {
        QFETCH(QStringList, arguments);
        PhoneOptions options;
        QString error;
        QVERIFY(parsePhoneOptions(arguments, &options, &error));
        QCOMPARE(options.command, PhoneOptions::Help);
    }

    // What a user reads: help on standard output and success; a bad command
    // line on standard error, with status 2.
    void usageGoesWhereAsked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("onStandardOutput");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << true;
        QTest::newRow("-h") << QStringList{"-h"} << 0 << true;
        QTest::newRow("sync --help") << QStringList{"sync", "--help"} << 0 << true;
        QTest::newRow("no command") << QStringList{} << 2 << false;
    }
    void usageGoesWhereAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(bool, onStandardOutput);
        QProcess phone;
        // Runs the built velmora-phone program found in VELMORA_BIN, so these rows check the real
        // streams and exit codes.
        phone.start(qEnvironmentVariable("VELMORA_BIN") + QStringLiteral("/velmora-phone"), arguments);
        QVERIFY2(phone.waitForStarted(5000), qPrintable(phone.errorString()));
        QVERIFY(phone.waitForFinished(10000));
        QCOMPARE(phone.exitStatus(), QProcess::NormalExit);
        QCOMPARE(phone.exitCode(), exitCode);
        const QByteArray out = phone.readAllStandardOutput();
        const QByteArray err = phone.readAllStandardError();
        const QByteArray usage = onStandardOutput ? out : err;
        QVERIFY2(usage.contains("usage: velmora-phone listen"), usage.constData());
        // Every listed option must appear in the usage text, wherever it was printed.
        for (const char *word :
             {"sync HOST", "--timeout", "--version", "--songs", "--folder", "--raw", "--pause", "--want", "--help"})
            QVERIFY2(usage.contains(word), word);
        // The stream that is not used for the usage must stay empty.
        QCOMPARE(onStandardOutput ? err : out, QByteArray());
    }

    void refusesBadCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("sync without host") << QStringList{"sync", "--want"};
        QTest::newRow("odd hex") << QStringList{"sync", "h", "--raw", "123"};
        QTest::newRow("not hex") << QStringList{"sync", "h", "--raw", "zz"};
        QTest::newRow("signed hex") << QStringList{"sync", "h", "--raw", "+1"};
        // 3600000 ms, an hour, is refused as a pause.
        QTest::newRow("endless pause") << QStringList{"sync", "h", "--pause", "3600000"};
        QTest::newRow("no time-out") << QStringList{"listen", "--timeout", "0"};
        QTest::newRow("missing value") << QStringList{"sync", "h", "--songs"};
        QTest::newRow("missing folder") << QStringList{"sync", "h", "--folder"};
        // Data to send is refused for listen.
        QTest::newRow("listen sends nothing") << QStringList{"listen", "--raw", "00"};
    }
    void refusesBadCommandLines()
    {
        QFETCH(QStringList, arguments);
        PhoneOptions options;
        QString error;
        QVERIFY(!parsePhoneOptions(arguments, &options, &error));
        QVERIFY(!error.isEmpty());
    }

    void songFileColumnsFollowTheHeader()
    {
        // Header order differs from field order and the lines mix CRLF and LF endings. The blank
        // line is skipped, a short row leaves its missing columns empty, and an empty leading
        // value leaves BPM empty.
        const QString path = songFile("BPM\tPersistentID\tTitle\tOnDevice\r\n"
                                      "120\t123\tA\t1\r\n"
                                      "\n"
                                      "99.5\t7\tÜber\n"
                                      "\t8\n");
        std::vector<wire::MusicPassFields> songs;
        QString error;
        QVERIFY2(readSongFile(path, &songs, &error), qPrintable(error));
        QCOMPARE(int(songs.size()), 3);
        // Fields in wire order: PersistentID, Title third, BPM ninth, OnDevice last. The "1" shows
        // the trailing CR was stripped.
        const wire::MusicPassFields first{"123", "", "A", "", "", "", "", "", "120", "1"};
        QVERIFY(songs[0] == first);
        QCOMPARE(QString::fromStdString(songs[1][wire::Title]), QStringLiteral("Über"));
        // The row "99.5\t7\tÜber" ends before the OnDevice column, so that field stays empty.
        QCOMPARE(songs[1][wire::OnDevice], std::string());
        QCOMPARE(songs[2][wire::PersistentID], std::string("8"));
        QCOMPARE(songs[2][wire::BPM], std::string());
    }

    void refusesBadSongFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("unknown column") << QByteArray("PersistentID\tTempo\n1\t2\n");
        QTest::newRow("repeated column") << QByteArray("Title\tTitle\nA\tB\n");
        QTest::newRow("more values than columns") << QByteArray("PersistentID\tTitle\n1\tA\tB\n");
    }
    void refusesBadSongFiles()
    {
        QFETCH(QByteArray, contents);
        std::vector<wire::MusicPassFields> songs;
        QString error;
        // Each bad header or row must fail with an error message.
        QVERIFY(!readSongFile(songFile(contents), &songs, &error));
        QVERIFY(!error.isEmpty());
        // A file that does not exist must also fail.
        QVERIFY(!readSongFile(dir.filePath("absent.tsv"), &songs, &error));
    }
};

QTEST_GUILESS_MAIN(TestPhoneOptions)
#include "tst_phoneoptions.moc"
