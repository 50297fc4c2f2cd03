/*
 * Drives the file commands of a Tagdesk window (Save, New, Open and close) with scripted dialog
 * answers, and checks what each command asks, writes and leaves behind. init gives each test a
 * fresh window. Before that it wipes settings, the global currentFileName and the temporary
 * directory, and makes that directory current, so no last folder or file carries over from the
 * previous row. DialogAnswerer is loaded with answers before a command runs. Afterwards pending()
 * must be zero, and seen lists each dialog met, in order, with its title and text. addShownSong
 * puts a song in both the library and the table, so there is something to save.
 */
#include "librarysongs.h"
#include "table/columns.h"
#include "library/globals.h"
#include "app/tagdesk.h"
#include "dialoganswerer.h"
#include "library/dbelement.h"
#include "outputcapture.h"
#include "table/problemlist.h"
#include "testenvironment.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using Button = QMessageBox::StandardButton;
// Lets QTest data columns carry StandardButton values, which QFETCH(Button, ...) needs.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestFileCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Built in init and destroyed in cleanup, so each data row starts with a window that has no
    // earlier state.
    std::unique_ptr<Tagdesk> window;

    // Absolute path inside the per-run temporary directory; every name handed to the window is
    // built through it.
    QString path(const QString &name) const { return dir.filePath(name); }

    void addShownSong(const QString &id, const QString &title)
    {
        // editSong writes the record into the library store; setupRow then gives it a table row,
        // so the table is not empty and the save and new-file questions have rows to consider.
        editSong(id, [&](DBelement &record) {
            record.setPersistentID(id);
            record.setTitle(title);
            record.setBPM(QStringLiteral("120"));
        });
        SongStore::library().setupRow(libraryKey(id));
    }

    void writeLibraryFile(const QString &fileName, const QString &title)
    {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One song with persistent ID 9 and BPM 99, its title spliced in as UTF-8. Loading this
        // file gives a table of exactly one row with that title.
        file.write("<TAGDESK version=\"100\"><Element_Data persistentID=\"9\" title=\"" + title.toUtf8()
                   + "\" bpm=\"99\"/></TAGDESK>");
    }

private slots:
    void init()
    {
        // Cleared before the window is built, so the new window starts with no remembered folder
        // or file name.
        QSettings().clear();
        currentFileName.clear();
        // Emptied and recreated, so a mylib.tgd file or directory made by one row is gone before
        // the next row runs.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        // The current directory is the test directory; openFileQuestion expects the Open dialog to
        // start there.
        QDir::setCurrent(dir.path());
        window = std::make_unique<Tagdesk>();
        // A known title, so checks can see the "  (name)" suffix that a save adds and that newFile
        // or a failed load removes.
        window->setWindowTitle(QStringLiteral("VelmoraSync"));
    }
    void cleanup() { window.reset(); }

    // A name without a suffix is completed with .tgd before any check: "mylib" is tested as
    // "mylib.tgd". A name that already has a suffix, such as "mylib.xml", is used as typed and
    // raises no question.
    void saveNameRules_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("existing"); // "file" or "dir" at the completed name, or ""
        QTest::addColumn<Button>("answer"); // to the program's own question, if it asks
        QTest::addColumn<QString>("question"); // title of the box the program shows, or ""
        QTest::addColumn<QString>("written"); // the file that must hold the library, or ""
        QTest::newRow("suffix added") << "mylib"
                                      << "" << Button::NoButton << ""
                                      << "mylib.tgd";
        QTest::newRow("completed name exists, overwrite") << "mylib"
                                                          << "file" << Button::Ok << "File exists"
                                                          << "mylib.tgd";
        // Cancel writes nothing; the old file keeps its bytes and the library stays unsaved.
        QTest::newRow("completed name exists, cancel") << "mylib"
                                                       << "file" << Button::Cancel << "File exists"
                                                       << "";
        // A directory at the completed name only gets a notice, answered Ok, and nothing is
        // written.
        QTest::newRow("completed name is a directory") << "mylib"
                                                       << "dir" << Button::Ok << "Directory selected"
                                                       << "";
        QTest::newRow("any suffix kept, no question") << "mylib.xml"
                                                      << "" << Button::NoButton << ""
                                                      << "mylib.xml";
    }
    void saveNameRules()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, existing);
        QFETCH(Button, answer);
        QFETCH(QString, question);
        QFETCH(QString, written);
        // Mirrors the completion the window is expected to make, so the file or directory made
        // below sits exactly where the window looks: "mylib" gives "mylib.tgd", and "mylib.xml" is
        // unchanged.
        const QString completed = QFileInfo(chosen).suffix().isEmpty() ? chosen + ".tgd" : chosen;
        if (existing == "file") {
            QFile file(path(completed));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        } else if (existing == "dir") {
            QVERIFY(QDir().mkpath(path(completed)));
        }
        addShownSong(QStringLiteral("1"), QStringLiteral("Song"));
        // Set by hand, so a successful save shows up as modified going back to false.
        window->modified = true;

        // Answers are queued in the order the dialogs appear: the file name for the Save dialog
        // first, then the question's answer, but only when a question is expected.
        DialogAnswerer answerer;
        answerer.fileDialog(path(chosen));
        if (!question.isEmpty())
            answerer.messageBox(answer);
        window->saveFile();
        // Every queued answer was used, so no expected dialog was skipped.
        QCOMPARE(answerer.pending(), 0);
        // One dialog, the Save dialog, when there is no question; two when there is.
        QCOMPARE(answerer.seen.size(), question.isEmpty() ? 1 : 2);
        QCOMPARE(answerer.seen[0].title, QStringLiteral("Save to File"));
        if (!question.isEmpty()) {
            QCOMPARE(answerer.seen[1].title, question);
            // Both messages name the completed full path, not the name the user typed.
            const QString expected = question == "File exists"
                ? QStringLiteral("The file \"%1\" already exists.\nDo you want to overwrite it?").arg(path(completed))
                : QStringLiteral("File \"%1\" is a directory").arg(path(completed));
            QCOMPARE(answerer.seen[1].text, expected);
        }
        // Nothing written: the library stays modified, no current file is set, and a file that was
        // already there keeps the bytes "old".
        if (written.isEmpty()) {
            QVERIFY(window->modified);
            QVERIFY(currentFileName.isEmpty());
            if (existing == "file") {
                QFile file(path(completed));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), QByteArray("old"));
            }
        } else {
            QVERIFY(!window->modified);
            QCOMPARE(currentFileName, path(written));
            QVERIFY(QFileInfo(path(written)).isFile());
            // The title gains two spaces and the bare written name in parentheses, not the full
            // path.
            QCOMPARE(window->windowTitle(), QStringLiteral("VelmoraSync  (%1)").arg(written));
        }
    }

    void saveDialogStartsAtLastFileEvenAfterNewFile()
    {
        // A direct writeLibrary into a subfolder, followed by newFile, which must drop the name
        // from the title but keep the folder for the next Save dialog.
        addShownSong(QStringLiteral("1"), QStringLiteral("Song"));
        QDir().mkpath(path("sub"));
        QVERIFY(window->writeLibrary(path("sub/lib.tgd")));
        window->newFile();
        QCOMPARE(window->windowTitle(), QStringLiteral("VelmoraSync"));
        DialogAnswerer answerer;
        // An empty name answers the Save dialog as cancelled, so nothing is written.
        answerer.fileDialog(QString());
        window->saveFile();
        QCOMPARE(answerer.seen.size(), 1);
        // For a file dialog, text holds the folder it opens in: here it is still sub, even after
        // newFile.
        QCOMPARE(answerer.seen[0].text, path("sub"));
    }

    // A library file that cannot be read: the user is told why and where, the
    // library is left empty and nameless, and Save never offers the file.
    void damagedLibraryFile_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut short") << QByteArray("<TAGDESK version=\"100\">\n<Element_Data persistentID=\"9\" ti")
                                   << "(line 2, column";
        QTest::newRow("not XML") << QByteArray("\x89PNG\r\n") << "(line 1, column";
        // Empty bytes mean the file is never created, so the load fails with "file not found".
        QTest::newRow("missing") << QByteArray() << "file not found";
    }
    void damagedLibraryFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // A good library is loaded first, so the test can show that the failed load empties the
        // table rather than keeping the previous songs.
        writeLibraryFile(path("good.tgd"), QStringLiteral("Good"));
        QSignalSpy loaded(window.get(), &Tagdesk::loadFileDone);
        window->loadFile(path("good.tgd"));
        // loadFileDone may have been emitted during loadFile already; otherwise wait for it for up
        // to five seconds.
        QVERIFY(loaded.count() > 0 || loaded.wait(5000));
        QCOMPARE(window->libraryModel->rowCount(), 1);

        const QString damaged = path("damaged.tgd");
        if (!bytes.isEmpty()) {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // No wait follows this load: the checks below expect the table to be empty and the box to
        // be shown by the time loadFile returns.
        window->loadFile(damaged);
        QCOMPARE(window->libraryModel->rowCount(), 0);
        QCOMPARE(window->windowTitle(), QStringLiteral("VelmoraSync"));
        QMessageBox *box = nullptr;
        // The box is found among the visible top-level widgets rather than through DialogAnswerer,
        // because it must still be open here; if several are visible, the last one wins.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<QMessageBox *>(widget); found && found->isVisible())
                box = found;
        }
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Library file not read"));
        // The message names the bare file name in quotes, followed by the reason.
        QVERIFY2(box->text().contains(QStringLiteral("\"damaged.tgd\" could not be read: ")), qPrintable(box->text()));
        QVERIFY2(box->text().contains(reason), qPrintable(box->text()));
        // Closed so the box does not stay open while the Save steps below run.
        box->close();
        // Exactly one problem is listed, under the Open File activity, with the full path and the
        // same reason as the box.
        QCOMPARE(window->problems->size(), 1);
        QCOMPARE(window->problems->at(0).activity, QStringLiteral("Open File"));
        QCOMPARE(window->problems->at(0).file, damaged);
        QVERIFY(window->problems->at(0).reason.contains(reason));

        // Save asks for a name and proposes neither the damaged file nor the last good one.
        addShownSong(QStringLiteral("1"), QStringLiteral("Song"));
        window->modified = true;
        DialogAnswerer answerer;
        answerer.fileDialog(QString());
        window->saveFile();
        QCOMPARE(answerer.seen.size(), 1);
        // The Save dialog proposes neither the damaged file nor good.tgd, so the failed load also
        // cleared the remembered file name.
        QVERIFY(!answerer.seen[0].fileName.endsWith(QStringLiteral("damaged.tgd")));
        QVERIFY(!answerer.seen[0].fileName.endsWith(QStringLiteral("good.tgd")));
        QFile file(damaged);
        // The damaged file's bytes are untouched after the cancelled Save; in the missing case,
        // both sides are empty.
        QCOMPARE(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), bytes);
    }

    // The save question comes only when the library is modified and the table has rows. Yes opens
    // the Save dialog, which is cancelled here, yet the library is still emptied. Only Cancel
    // keeps the songs.
    void newFileQuestion_data()
    {
        QTest::addColumn<bool>("withRows");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QList<Button>>("answers"); // save question, then Save dialog cancelled on Yes
        QTest::addColumn<bool>("emptied");
        QTest::newRow("unmodified: no question") << true << false << QList<Button>() << true;
        QTest::newRow("modified but empty table: no question") << false << true << QList<Button>() << true;
        QTest::newRow("yes, then save dialog cancelled") << true << true << QList<Button>({Button::Yes}) << true;
        QTest::newRow("no") << true << true << QList<Button>({Button::No}) << true;
        QTest::newRow("cancel") << true << true << QList<Button>({Button::Cancel}) << false;
    }
    void newFileQuestion()
    {
        QFETCH(bool, withRows);
        QFETCH(bool, modified);
        QFETCH(QList<Button>, answers);
        QFETCH(bool, emptied);
        if (withRows) {
            addShownSong(QStringLiteral("1"), QStringLiteral("One"));
            addShownSong(QStringLiteral("2"), QStringLiteral("Two"));
        }
        window->modified = modified;
        // A title carrying a file name, so an emptied window can be seen to drop it.
        window->setWindowTitle(QStringLiteral("VelmoraSync  (x.tgd)"));
        DialogAnswerer answerer;
        for (Button answer : answers) {
            answerer.messageBox(answer);
            // After Yes the Save dialog follows; an empty name cancels it.
            if (answer == Button::Yes)
                answerer.fileDialog(QString());
        }
        window->newFile();
        QCOMPARE(answerer.pending(), 0);
        if (!answers.isEmpty()) {
            QCOMPARE(answerer.seen[0].title, QStringLiteral("Save"));
            QCOMPARE(answerer.seen[0].text, QStringLiteral("Do you want to Save before loading new file?"));
        }
        if (emptied) {
            // Store, table, modified flag and title are all reset, and no bulk change is left open
            // in the store.
            QVERIFY((SongStore::library().size() == 0));
            QCOMPARE(window->libraryModel->rowCount(), 0);
            QVERIFY(!window->modified);
            QCOMPARE(window->windowTitle(), QStringLiteral("VelmoraSync"));
            QVERIFY(!SongStore::library().inBulkChange());
        } else {
            QCOMPARE(window->libraryModel->rowCount(), 2);
            QVERIFY(window->modified);
        }
    }

    // The library is always modified here, so the save question comes first. No goes on to the
    // Open dialog, while Cancel stops before it.
    void openFileQuestion_data()
    {
        QTest::addColumn<Button>("answer");
        QTest::addColumn<bool>("chooseFile");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no, then a file") << Button::No << true << true;
        QTest::newRow("no, then dialog cancelled") << Button::No << false << false;
        QTest::newRow("cancel") << Button::Cancel << false << false;
    }
    void openFileQuestion()
    {
        QFETCH(Button, answer);
        QFETCH(bool, chooseFile);
        QFETCH(bool, opened);
        writeLibraryFile(path("other.tgd"), QStringLiteral("From file"));
        addShownSong(QStringLiteral("1"), QStringLiteral("Current"));
        window->modified = true;
        DialogAnswerer answerer;
        answerer.messageBox(answer);
        // No Open dialog follows Cancel, so none is queued; a file chosen in the dialog opens
        // other.tgd, and an empty name cancels.
        if (answer != Button::Cancel)
            answerer.fileDialog(chooseFile ? path("other.tgd") : QString());
        OutputCapture output;
        QSignalSpy done(window.get(), &Tagdesk::loadFileDone);
        window->openFile();
        // The command logs "openFile pressed" to stdout before anything else.
        QVERIFY(output.out().startsWith(QStringLiteral("openFile pressed\n")));
        QCOMPARE(answerer.pending(), 0);
        if (answer != Button::Cancel) {
            // seen[0] is the save question and seen[1] the Open dialog, which opens in the test
            // directory.
            QCOMPARE(answerer.seen[1].title, QStringLiteral("Open File"));
            QCOMPARE(answerer.seen[1].text, dir.path());
        }
        if (opened) {
            // loadFileDone may already have come once; otherwise wait for it.
            QVERIFY(done.count() == 1 || done.wait(5000));
            QCOMPARE(window->libraryModel->rowCount(), 1);
            QCOMPARE(cellText(window->libraryModel, 0, ColumnTitle), QStringLiteral("From file"));
            QVERIFY(!window->modified);
            QCOMPARE(currentFileName, path("other.tgd"));
        } else {
            // Nothing was opened: the current song is still shown and still unsaved.
            QCOMPARE(cellText(window->libraryModel, 0, ColumnTitle), QStringLiteral("Current"));
            QVERIFY(window->modified);
        }
    }

    // Close asks only when the library is modified. Yes, followed by a cancelled Save dialog,
    // still closes and prints a line to stderr. Only Cancel keeps the window open.
    void closeQuestion_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<Button>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stderrText");
        QTest::newRow("unmodified closes at once") << false << Button::NoButton << true << "";
        QTest::newRow("yes, save dialog cancelled: closes anyway")
            << true << Button::Yes << true << "save dialog needed\n";
        QTest::newRow("no") << true << Button::No << true << "";
        QTest::newRow("cancel keeps the window") << true << Button::Cancel << false << "";
    }
    void closeQuestion()
    {
        QFETCH(bool, modified);
        QFETCH(Button, answer);
        QFETCH(bool, closes);
        QFETCH(QString, stderrText);
        addShownSong(QStringLiteral("1"), QStringLiteral("Song"));
        // Shown, so that isVisible at the end tells whether the close went through.
        window->show();
        window->modified = modified;
        DialogAnswerer answerer;
        if (answer != Button::NoButton)
            answerer.messageBox(answer);
        if (answer == Button::Yes)
            answerer.fileDialog(QString());
        OutputCapture output;
        // close() returns whether the window accepted being closed.
        QCOMPARE(window->close(), closes);
        QCOMPARE(answerer.pending(), 0);
        // stderr must match exactly: it is empty in every row except Yes with a cancelled Save.
        QCOMPARE(output.err(), stderrText);
        if (answer != Button::NoButton)
            QCOMPARE(answerer.seen[0].text, QStringLiteral("Do you want to Save before quiting?"));
        QCOMPARE(window->isVisible(), !closes);
    }
};

VELMORA_TEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
