/*
 * Drives a real Tagdesk window through every undoable command and checks the history by comparing
 * the library as Save would write it before and after each step. init seeds three songs into the
 * shared SongStore library and an iTunes library file, give() turns a command name into the
 * gesture a user would make, and savedLibrary() turns the current state into bytes that can be
 * compared. The tests check the Undo and Redo labels and enabled states, the modified flag, that
 * loading a file or starting a new one clears the history, and that Undo is held back while a
 * folder import runs. cleanup destroys the window before it empties the store.
 */
#include "windowform.h"
#include "dialoganswerer.h"
#include "filebytes.h"
#include "itunestestfiles.h"
#include "librarysongs.h"
#include "songfiles.h"
#include "testenvironment.h"
#include "app/tagdesk.h"
#include "library/libraryfileload.h"
#include "folders/folderimportrun.h"
#include "library/songhistory.h"
#include "table/columns.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Undo and Redo through the real window: each command the user can give is
// one step, and undoing it writes the library file it wrote before.
class TestUndo : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Tagdesk> window;

    // Writes the record through editSong and then calls setupRow, which gives it the table row
    // that shownBpmCell and select look up; setLevels gets the tempo first and the alternative
    // second.
    void addSong(const QString &id, const QString &title, double tempo, int alternative, bool locked)
    {
        editSong(id, [&](DBelement &record) {
            record.setPersistentID(id);
            record.setTitle(title);
            record.setArtist(QStringLiteral("Band"));
            record.setLevels({tempo, alternative});
            record.setBpmLocked(locked);
        });
        SongStore::library().setupRow(libraryKey(id));
    }

    // The view shows filterModel, not libraryModel, so the library row is mapped through the
    // filter; the index is invalid when the filter hides the song.
    QModelIndex shownBpmCell(const QString &id) const
    {
        const LibraryModel *model = window->libraryModel;
        return window->filterModel->mapFromSource(model->index(model->rowOf(libraryKey(id)), ColumnBpm));
    }

    // Clearing first means each call selects exactly the listed songs; the Rows flag widens each
    // BPM cell to its whole row.
    void select(const QStringList &ids)
    {
        windowForm(window).tableWidget->clearSelection();
        for (const QString &id : ids)
            windowForm(window).tableWidget->selectionModel()->select(
                shownBpmCell(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The library file as Save would write it now.
    QByteArray savedLibrary()
    {
        // Every call overwrites the same file; an empty array means the write failed, and
        // eachCommandIsOneStep checks for that case.
        const QString path = dir.filePath(QStringLiteral("library.tgd"));
        if (!window->writeLibrary(path))
            return {};
        return readFile(path);
    }

    // Returns at once when no import is running, otherwise waits up to 30 s for folderImportDone.
    bool waitForFolderImport()
    {
        QSignalSpy done(window.get(), &Tagdesk::folderImportDone);
        return !window->folderImportRun->isRunning() || done.wait(30000);
    }

    // Maps a row name from eachCommandIsOneStep_data to a user action; any name not handled here
    // is looked up among the Edit menu's action texts, with songs "1" to "3" selected.
    void give(const QString &command)
    {
        if (command == QLatin1String("typed BPM")) {
            // Song "1" goes from 127.5 to 150, as if typed into its cell in the view.
            window->filterModel->setData(shownBpmCell("1"), 150, Qt::EditRole);
        } else if (command == QLatin1String("Delete")) {
            select({"1", "2"});
            // The answerer has to exist before the action fires, so that the delete confirmation
            // is answered Yes.
            DialogAnswerer answers;
            answers.messageBox(QMessageBox::Yes);
            windowForm(window).actionDelete->trigger();
        } else if (command == QLatin1String("Merge")) {
            // The spy is set up before mergeEdit so the import signal that ends the merge is not
            // missed.
            QSignalSpy done(window.get(), &Tagdesk::musicSourceImported);
            window->mergeEdit();
            QVERIFY(done.wait(10000));
        } else if (command == QLatin1String("iTunes Import")) {
            QVERIFY(importFromItunes(*window));
        } else if (command == QLatin1String("Music Folder Import")) {
            // A new file in the music folder gives the import something to add, so the saved
            // library changes.
            QVERIFY(makeSilentWav(dir.filePath(QStringLiteral("music/new song.wav"))));
            window->importMusicPaths({dir.filePath(QStringLiteral("music"))});
            QVERIFY(waitForFolderImport());
        } else {
            select({"1", "2", "3"});
            // Every Edit action whose text matches is triggered; the expected menu texts in
            // tst_window are all different, so only one fires.
            for (QAction *action : windowForm(window).menuEdit->actions()) {
                if (action->text() == command)
                    action->trigger();
            }
        }
    }

private slots:
    void init()
    {
        // Cleared settings let each window start from its defaults.
        QSettings().clear();
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("music"));
        window = std::make_unique<Tagdesk>();
        window->show();
        // Song "2" at 95 has 190 as its alternative; song "3" is locked, with no alternative.
        addSong("1", "Song", 127.5, 85, false);
        addSong("2", "Dotted", 95, 190, false);
        addSong("3", "Kept", 150, 0, true);
        // iTunes holds "Song" by "Band" under another ID: Merge's duplicate of "1".
        writeSongAndOtherInItunes();
    }

    void cleanup()
    {
        // The window goes before the store is cleared; removing the iTunes file and the music
        // folder lets the next init start empty.
        window.reset();
        SongStore::library().clear();
        QFile::remove(itunesLibraryPath());
        QDir(dir.filePath(QStringLiteral("music"))).removeRecursively();
    }

    void eachCommandIsOneStep_data()
    {
        // stepName is what follows "Undo " and "Redo " in the action labels; only the typed edit
        // has a name that differs from its command ("Edit BPM").
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("stepName");
        QTest::newRow("typed BPM") << "typed BPM"
                                   << "Edit BPM";
        // Each of these is a menu text, so give handles it in its menu branch.
        for (const char *level : {"Double BPM", "Halve BPM", "BPM x 3/2", "BPM x 2/3", "Use Alternative BPM"})
            QTest::newRow(level) << level << level;
        QTest::newRow("lock") << "Lock BPM"
                              << "Lock BPM";
        QTest::newRow("Delete") << "Delete"
                                << "Delete";
        QTest::newRow("Merge") << "Merge"
                               << "Merge";
        QTest::newRow("iTunes import") << "iTunes Import"
                                       << "iTunes Import";
        QTest::newRow("folder import") << "Music Folder Import"
                                       << "Music Folder Import";
    }

    // Undo writes the library file of before the command, Redo the one of
    // after it, as often as the user goes back and forth.
    void eachCommandIsOneStep()
    {
        QFETCH(QString, command);
        QFETCH(QString, stepName);
        // Merge imports first, a step of its own; the merge is the step undone.
        if (command == QLatin1String("Merge"))
            QVERIFY(importFromItunes(*window));
        // Taken after the extra import that Merge needs, so the only step between before and after
        // is the command itself.
        const QByteArray before = savedLibrary();
        const int rowsBefore = window->libraryModel->rowCount();
        give(command);
        const QByteArray after = savedLibrary();
        QVERIFY(!before.isEmpty());
        // Shows the command changed something, so the later comparisons with before would fail if
        // Undo did nothing.
        QVERIFY(after != before);
        const int rowsAfter = window->libraryModel->rowCount();
        QCOMPARE(windowForm(window).actionUndo->text(), QStringLiteral("Undo ") + stepName);
        QVERIFY(windowForm(window).actionUndo->isEnabled());
        // A new step leaves nothing to redo.
        QVERIFY(!windowForm(window).actionRedo->isEnabled());

        // Two rounds show that going back and forth gives the same bytes and row counts each time.
        for (int round = 0; round < 2; ++round) {
            windowForm(window).actionUndo->trigger();
            QCOMPARE(savedLibrary(), before);
            QCOMPARE(window->libraryModel->rowCount(), rowsBefore);
            QCOMPARE(windowForm(window).actionRedo->text(), QStringLiteral("Redo ") + stepName);
            windowForm(window).actionRedo->trigger();
            QCOMPARE(savedLibrary(), after);
            QCOMPARE(window->libraryModel->rowCount(), rowsAfter);
        }
    }

    // Undo back to the saved library leaves nothing to save; any other state
    // is a change.
    void theSavedLibraryIsNoChange()
    {
        QVERIFY(!savedLibrary().isEmpty());
        // Songs added by init do not count as a change.
        QVERIFY(!window->modified);
        select({"2"});
        windowForm(window).actionDouble_BPM->trigger();
        // Doubling song "2" takes it from 95 to 190.
        QVERIFY(window->modified);
        windowForm(window).actionUndo->trigger();
        QVERIFY(!window->modified);
        windowForm(window).actionRedo->trigger();
        QVERIFY(window->modified);
        // Redo also reports in the status bar, using the same step name as the labels.
        QCOMPARE(windowForm(window).statusbar->currentMessage(), QStringLiteral("Redone: Double BPM"));
    }

    void newAndOpenForgetTheHistory()
    {
        const QString path = dir.filePath(QStringLiteral("library.tgd"));
        // The file on disk holds the state before the doubling, and it is loaded again below.
        QVERIFY(window->writeLibrary(path));
        select({"2"});
        windowForm(window).actionDouble_BPM->trigger();
        // Undoing leaves a Redo, which loading the file must then clear.
        windowForm(window).actionUndo->trigger();
        QVERIFY(windowForm(window).actionRedo->isEnabled());
        window->loadFile(path);
        // Loading runs in the background, so the check polls until fileLoad reports it has
        // finished.
        QTRY_VERIFY(!window->fileLoad->loadingFile());
        QVERIFY(!windowForm(window).actionUndo->isEnabled() && !windowForm(window).actionRedo->isEnabled());
        // With no history, the label is bare, with no step name.
        QCOMPARE(windowForm(window).actionUndo->text(), QStringLiteral("Undo"));

        select({"2"});
        windowForm(window).actionDouble_BPM->trigger();
        QVERIFY(windowForm(window).actionUndo->isEnabled());
        DialogAnswerer answers;
        // newFile asks about the unsaved doubling; No discards it.
        answers.messageBox(QMessageBox::No);
        window->newFile();
        QVERIFY(!windowForm(window).actionUndo->isEnabled());
    }

    // An import under way is not undone halfway: Undo waits for its end.
    void undoWaitsForAnImport()
    {
        select({"2"});
        windowForm(window).actionDouble_BPM->trigger();
        QVERIFY(windowForm(window).actionUndo->isEnabled());
        QVERIFY(makeSilentWav(dir.filePath(QStringLiteral("music/a.wav"))));
        window->importMusicPaths({dir.filePath(QStringLiteral("music"))});
        // Undo turns off as soon as the import starts, before it finishes.
        QVERIFY(!windowForm(window).actionUndo->isEnabled());
        // undoEdit is called directly, so the disabled action cannot be what blocks it.
        window->undoEdit();
        // 190 is 95 doubled, so the doubling was not undone while the import was running.
        QCOMPARE(librarySong("2").bpm(), 190);
        QVERIFY(waitForFolderImport());
        // Once the import finishes, it is the newest step, on top of the doubling.
        QCOMPARE(windowForm(window).actionUndo->text(), QStringLiteral("Undo Music Folder Import"));
        QVERIFY(windowForm(window).actionUndo->isEnabled());
    }
};

VELMORA_TEST_MAIN(TestUndo)
#include "tst_undo.moc"
