/*
 * Tests the two Edit menu commands that write BPM tags into song files: where they sit and whether
 * the second one's check state persists, the per-file failure messages and the summary of the
 * manual command, and the automatic write after a BeatFind run. Each test builds a RunFixture
 * window, creates real audio files in the shared temporary folder through song(), adds library
 * records that point at them, and then inspects the files with probe and contents. cleanup removes
 * the setting and empties the library store after every test, so a checked setting or leftover
 * songs cannot carry into the next test.
 */
#include "windowform.h"
#include "librarysongs.h"
#include "audiofixtures.h"
#include "library/dbelement.h"
#include "runfixture.h"
#include "table/problemlist.h"
#include "testenvironment.h"

#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace AudioFixtures;

namespace {

// Matches the visible action text exactly and returns nullptr when nothing matches; some callers
// dereference the result directly, so these strings must stay identical to the menu text.
QAction *editMenuAction(Tagdesk &window, const QString &text)
{
    for (QAction *action : windowForm(window).menuEdit->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// These texts also have to equal Problem::activity, which is compared against writeCommand below.
const QString writeCommand = QStringLiteral("Write BPM to Files");
const QString afterBeatFindCommand = QStringLiteral("Write BPM to Files after BeatFind");

} // namespace

class TestWriteTags : public QObject
{
    Q_OBJECT

    QTemporaryDir music;

    // Creates the file with make, tagging its title with its own name; the default options ask for
    // ID3v2.3, and FLAC callers pass an empty list to drop them. The result is an empty string
    // when make fails.
    QString song(const QString &name, const QStringList &options = {"-id3v2_version", "3"})
    {
        const QString path = music.filePath(name);
        return make(path, options + QStringList{"-metadata", "title=" + name}) ? path : QString();
    }

private slots:
    void cleanup()
    {
        // Triggering the checkable command stores this key, so removing it keeps one test's
        // checked state out of the next test and the next run.
        QSettings().remove(QStringLiteral("writeBpmAfterBeatFind"));
        SongStore::library().clear();
    }

    // The two commands stand together in the Edit menu; the second is a
    // setting.
    void commandsStandTogetherInTheEditMenu()
    {
        RunFixture fixture;
        const QList<QAction *> actions = windowForm(fixture.window).menuEdit->actions();
        // indexOf gives -1 for a nullptr or a missing action, so the check below covers both.
        const qsizetype write = actions.indexOf(editMenuAction(*fixture.window, writeCommand));
        QVERIFY(write >= 0 && write + 1 < actions.size());
        QAction *after = actions.at(write + 1);
        QCOMPARE(after->text(), afterBeatFindCommand);
        QVERIFY(after->isCheckable());
        QVERIFY(!after->isChecked());
        // The action starts unchecked, so one trigger checks it.
        after->trigger();
        // Remembered for the next program run.
        RunFixture next;
        // A fresh fixture must read the checked state back from the settings rather than inherit
        // it from the first window.
        QVERIFY(editMenuAction(*next.window, afterBeatFindCommand)->isChecked());
    }

    // Each selected song with a file and a BPM is written; every file that
    // could not be written gets a message and is counted in the summary.
    void writeBpmToFilesCommand()
    {
        RunFixture fixture;
        const QString first = song("first.mp3");
        const QString second = song("second.flac", {});
        const QString guarded = song("guarded.mp3");
        const QString readOnly = song("readonly.mp3");
        const QString unselected = song("unselected.mp3");
        // Mode 0444 makes the write fail with the read-only reason while the content stays
        // byte-identical.
        QVERIFY(::chmod(QFile::encodeName(readOnly).constData(), 0444) == 0);
        // The location carries a "//localhost" prefix, yet it must still resolve to the file,
        // because this song counts as written with tbpm 120.
        fixture.addSong("1", "First", "//localhost" + first, [](DBelement &record) { record.setBPM("120"); });
        fixture.addSong("2", "Second", second, [](DBelement &record) { record.setBPM("130"); });
        fixture.addSong("3", "Guarded", guarded, [](DBelement &record) { record.isProtected = true; });
        fixture.addSong("4", "Gone", music.filePath("gone.mp3"));
        fixture.addSong("5", "Read-only", readOnly);
        // Songs 6 (no location) and 7 (BPM 0) are selected but neither written nor reported: of
        // seven selected songs, 2 are written, 3 fail, and 2 are skipped, which gives the summary
        // below.
        fixture.addSong("6", "No file", QString());
        fixture.addSong("7", "No BPM", first, [](DBelement &record) { record.setBPM("0"); });
        fixture.addSong("8", "Unselected", unselected);
        fixture.select({"1", "2", "3", "4", "5", "6", "7"});
        const QByteArray untouched = contents(unselected);
        const QByteArray guardedBefore = contents(guarded);
        const QByteArray readOnlyBefore = contents(readOnly);

        QAction *command = editMenuAction(*fixture.window, writeCommand);
        QVERIFY(command);
        command->trigger();
        // The writes finish asynchronously, so this polls for up to 20 seconds until the last
        // message is the summary.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.messages.value(fixture.messages.size() - 1),
                                  QStringLiteral("BPM written to 2 files, 3 could not be written"), 20000);

        // Every message before the summary is a failure message; sorting removes any dependence on
        // completion order.
        QStringList failures = fixture.messages.mid(0, fixture.messages.size() - 1);
        failures.sort();
        QCOMPARE(failures,
                 QStringList({"BPM not written to Gone: the file is gone",
                              "BPM not written to Guarded: it is a protected song",
                              "BPM not written to Read-only: the file is read-only"}));
        // The same failures, by file, in the Problems window.
        QStringList problems;
        // The Problems window keys each failure by full file path rather than song title.
        for (qsizetype i = 0; i < fixture.window->problems->size(); ++i) {
            const Problem &problem = fixture.window->problems->at(i);
            QCOMPARE(problem.activity, writeCommand);
            problems << problem.file + ": " + problem.reason;
        }
        problems.sort();
        QCOMPARE(problems,
                 QStringList({music.filePath("gone.mp3") + ": the file is gone", guarded + ": it is a protected song",
                              readOnly + ": the file is read-only"}));
        // The tag key differs by container: tbpm for the MP3, bpm for the FLAC.
        QCOMPARE(probe(first).value("tbpm"), QStringLiteral("120"));
        QCOMPARE(probe(second).value("bpm"), QStringLiteral("130"));
        // The unselected, protected and read-only files must be byte-for-byte unchanged.
        QCOMPARE(contents(unselected), untouched);
        QCOMPARE(contents(guarded), guardedBefore);
        QCOMPARE(contents(readOnly), readOnlyBefore);
    }

    void afterBeatFind_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    // Every file the run writes is counted in one summary at its end, however
    // the writes and the songs' analyses interleave.
    void afterBeatFind()
    {
        QFETCH(bool, on);
        RunFixture fixture;
        // Every analysed song gets 128 from this analyser output.
        fixture.standIns.setAnalyser(QStringLiteral("echo 'BPM: 128'\n"));
        editMenuAction(*fixture.window, afterBeatFindCommand)->setChecked(on);
        QStringList files;
        QList<QByteArray> before;
        for (const QString id : {"1", "2", "3"}) {
            // The on value in the name keeps the files of the "on" and "off" rows apart in the
            // shared folder.
            files << song(QStringLiteral("found%1-%2.mp3").arg(on).arg(id));
            before << contents(files.last());
            fixture.addSong(id, "Found " + id, files.last());
            fixture.select({id});
        }

        QVERIFY(fixture.runToEnd());
        QCOMPARE(librarySong("1").bpm(), 128);
        if (on) {
            // This waits for the writer to go idle and the summary to appear; exactly one summary
            // counting all 3 files must exist, not one per song.
            QTRY_VERIFY_WITH_TIMEOUT(!fixture.window->tagWrites.isBusy()
                                         && !fixture.messages.filter(QStringLiteral("BPM written")).isEmpty(),
                                     20000);
            QCOMPARE(fixture.messages.filter(QStringLiteral("BPM written")),
                     QStringList{QStringLiteral("BPM written to 3 files, 0 could not be written")});
            for (const QString &file : std::as_const(files))
                QCOMPARE(probe(file).value("tbpm"), QStringLiteral("128"));
        } else {
            // With the setting off, nothing is queued once the run has ended, and every file keeps
            // its original bytes.
            QVERIFY(!fixture.window->tagWrites.isBusy());
            for (qsizetype i = 0; i < files.size(); ++i)
                QCOMPARE(contents(files[i]), before[i]);
        }
    }
};

VELMORA_TEST_MAIN(TestWriteTags)
#include "tst_writetags.moc"
