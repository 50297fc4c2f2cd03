/*
 * Drives the Tagdesk window through music folder imports and checks the library that results: the
 * Sync menu command, drag and drop, command-line paths, Merge with the remembered folders as its
 * music source, the Problems window, cancelling, and an import started while a library file loads.
 * initTestCase builds one temporary tree, shared by all tests, with three songs and a stray cover
 * file, plus one song outside it. Before each test, init clears the settings and the iTunes
 * library file and creates a fresh window, and cleanup destroys that window. Imports run
 * asynchronously, so each test waits for folderImportDone or musicSourceImported before it checks
 * rows, IDs, status messages and problems.
 */
#include "analysis/beatfindrun.h"
#include "windowform.h"
#include "librarysongs.h"
#include "dialoganswerer.h"
#include "outputcapture.h"
#include "songfiles.h"
#include "testenvironment.h"
#include "library/globals.h"
#include "app/tagdesk.h"
#include "library/libraryfileload.h"
#include "folders/folderimportrun.h"
#include "folders/musicfolders.h"
#include "itunes/itunesimportrun.h"
#include "folders/openrequest.h"
#include "library/dbelement.h"
#include "table/columns.h"
#include "table/problemlist.h"
#include "app/problemswindow.h"

#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

// The music folder import through the window: the Sync menu command, a drop,
// the music source that Merge and BeatFind import from, and the user who has
// no music yet.
class TestFolderImport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set in initTestCase to the Music folder below the temporary directory.
    QString tree; // Music/ with three songs and a stray file
    QString other; // a song outside it
    // Recreated by init for every test, so no library rows or problems carry over from one test to
    // the next.
    std::unique_ptr<Tagdesk> window;

    // Returns false when folderImportDone has not arrived within 30 seconds, so a test can fail
    // instead of checking a half-finished import.
    bool waitForImport()
    {
        QSignalSpy done(window.get(), &Tagdesk::folderImportDone);
        return done.count() > 0 || done.wait(30000);
    }

    // A linear search of the library's table that returns the first record whose title matches, or
    // null. The pointer points into the store, so it is only valid while that record stays there.
    const DBelement *recordTitled(const QString &title)
    {
        for (const auto &entry : SongStore::library().tableMap()) {
            if (entry.second.text(SongField::Title) == title)
                return &entry.second;
        }
        return nullptr;
    }

    // Sends a drag-enter and then a drop carrying the paths as local file URLs. The window must
    // accept the enter for the drop to count. A failing QVERIFY here returns from this helper
    // only, but it still marks the test as failed.
    void dropPaths(const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QVERIFY(drop.isAccepted());
    }

private slots:
    // Skipping here skips every test, because makeSongFile is used to build the song files.
    void initTestCase()
    {
        if (!haveFfmpeg())
            QSKIP("ffmpeg is not installed");
        tree = dir.filePath("Music");
        QVERIFY(QDir().mkpath(tree + "/Artist/Album"));
        // An ID3v2.3 MP3 with full tags and a TBPM of 128, so the import should read a BPM of 128
        // from it.
        QVERIFY(makeSongFile(tree + "/Artist/Album/01 Tagged.mp3",
                             {"title=Tagged Song", "artist=Artist", "album=Album", "TBPM=128"},
                             {"-id3v2_version", "3"}));
        // No title and a BPM that is not a number: the test expects the record to be titled from
        // the file name and to have a BPM of 0.
        QVERIFY(makeSongFile(tree + "/Artist/untitled take.flac", {"artist=Artist", "BPM=abc"}));
        // An MP4 tempo tag of 91. The empty cover.jpg that follows is not audio, so the import
        // should find three songs.
        QVERIFY(makeSongFile(tree + "/tempo.m4a", {"title=Tempo", "tmpo=91"}));
        QFile stray(tree + "/cover.jpg");
        QVERIFY(stray.open(QIODevice::WriteOnly));
        // Lies outside the tree, so it is imported only when it is named on its own.
        other = dir.filePath("single.ogg");
        QVERIFY(makeSongFile(other, {"title=Single"}));
    }

    void init()
    {
        // With the settings cleared, no folder is remembered, and with the iTunes library file
        // removed, neither music source exists.
        QSettings().clear();
        QFile::remove(itunesLibraryFileName());
        window = std::make_unique<Tagdesk>();
        window->haveWarned = true;
    }
    void cleanup() { window.reset(); }

    void menuCommandImportsATreeAndRemembersTheFolder()
    {
        // The Sync menu must list From iTunes first and the folder command second.
        const QList<QAction *> sync = windowForm(window).menuSync->actions();
        QCOMPARE(sync.at(0), windowForm(window).actionFrom_iTunes);
        QCOMPARE(sync.at(1)->text(), QStringLiteral("From Music Folder..."));

        // Answers the file dialog that the command opens with the tree's path.
        DialogAnswerer answers;
        answers.fileDialog(tree);
        windowForm(window).actionFrom_Music_Folder->trigger();
        QVERIFY(waitForImport());
        QCOMPARE(window->libraryModel->rowCount(), 3);
        // The chosen folder is remembered by its canonical path.
        QCOMPARE(rememberedMusicFolders(), QStringList{QFileInfo(tree).canonicalFilePath()});

        const DBelement *tagged = recordTitled("Tagged Song");
        QVERIFY(tagged);
        QCOMPARE(tagged->bpm(), 128);
        QCOMPARE(tagged->text(SongField::AlbumTitle), QStringLiteral("Album"));
        QCOMPARE(tagged->text(SongField::Location),
                 QFileInfo(tree + "/Artist/Album/01 Tagged.mp3").canonicalFilePath());
        // Every imported record must get a non-zero persistent ID.
        QCOMPARE(tagged->text(SongField::PersistentID).toLongLong() != 0, true);
        const DBelement *untitled = recordTitled("untitled take");
        QVERIFY(untitled);
        QCOMPARE(untitled->bpm(), 0);
        QCOMPARE(recordTitled("Tempo")->bpm(), 91);

        // Without iTunes the flag column tells which songs the folders hold.
        QCOMPARE(window->libraryModel->headerData(ColumnItunes, Qt::Horizontal).toString(),
                 QStringLiteral("In Folders"));
        // The Itunes field is reused to flag songs found in the folders.
        QCOMPARE(tagged->text(SongField::Itunes), QStringLiteral("true"));
        // The import must not leave the library in the middle of a bulk change once it is done.
        QVERIFY(!SongStore::library().inBulkChange());
        QVERIFY(windowForm(window).statusbar->currentMessage().startsWith("Music folders imported: 3 songs"));
        QVERIFY(window->modified);

        // Imported again: the same songs under the same IDs.
        const QString id = tagged->text(SongField::PersistentID);
        answers.fileDialog(tree);
        windowForm(window).actionFrom_Music_Folder->trigger();
        QVERIFY(waitForImport());
        QCOMPARE(window->libraryModel->rowCount(), 3);
        QCOMPARE(recordTitled("Tagged Song")->text(SongField::PersistentID), id);
    }

    // A drop imports folders and files; only folders join the music source.
    void dropImportsFoldersAndFiles()
    {
        // The tree gives 3 songs and the single file gives 1, so there are 4 rows. The missing
        // path becomes one problem and adds no row.
        dropPaths({tree, other, dir.filePath("missing.mp3")});
        QVERIFY(waitForImport());
        QCOMPARE(window->libraryModel->rowCount(), 4);
        QVERIFY(recordTitled("Single"));
        // Only the dropped folder is remembered. The file, and the path that does not exist, are
        // not.
        QCOMPARE(rememberedMusicFolders(), QStringList{QFileInfo(tree).absoluteFilePath()});
        QCOMPARE(window->problems->size(), 1);
        QCOMPARE(window->problems->at(0).activity, QStringLiteral("Drag and Drop"));
        QCOMPARE(window->problems->at(0).file, dir.filePath("missing.mp3"));
        QCOMPARE(window->problems->at(0).reason, QStringLiteral("file not found"));

        // Text with no URLs: the window must refuse the drag at the enter stage.
        QMimeData text;
        text.setText("not a file");
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    // With the folders as the music source, Merge imports all of them first
    // and marks only the songs found there.
    void mergeImportsTheRememberedFolders()
    {
        // A library song marked as found earlier but not present in the tree. After Merge there
        // are 4 rows, 3 from the tree plus this one, and only this one ends up with the flag
        // false.
        rememberMusicFolder(tree);
        editSong("77", [](DBelement &gone) {
            gone.setPersistentID("77");
            gone.setTitle("Gone");
            gone.setItunes("1");
        });
        SongStore::library().setupRow("77");
        window->modified = false;

        QSignalSpy imported(window.get(), &Tagdesk::musicSourceImported);
        windowForm(window).actionMerge->trigger();
        // The spy exists before the trigger, so a signal that arrives at once is still counted.
        QVERIFY(imported.count() > 0 || imported.wait(30000));
        QCOMPARE(window->libraryModel->rowCount(), 4);
        QCOMPARE(windowForm(window).statusbar->currentMessage(),
                 QStringLiteral("Merge done: 0 duplicate songs dropped"));
        QCOMPARE(librarySong("77").text(SongField::Itunes), QStringLiteral("false"));
        QCOMPARE(recordTitled("Tempo")->text(SongField::Itunes), QStringLiteral("true"));
        // The check expects itunesLoaded to be true after Merge, even though no iTunes library
        // file exists.
        QVERIFY(window->itunesLoaded);
    }

    // What an import passes over, and a file's BPM that the library did not
    // take, are named in the Problems window, with the count in the status
    // bar; the next import adds to the list, only the user clears it.
    void problemsNameWhatWasPassedOverAndBpmsKept()
    {
        const QString broken = dir.filePath("Broken");
        QVERIFY(QDir().mkpath(broken));
        QFile corrupt(broken + "/corrupt.mp3");
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        // Bytes that are not audio behind an .mp3 name: the import should pass this file over and
        // name it as a problem.
        corrupt.write("not an mp3 at all");
        corrupt.close();
        window->importMusicPaths({tree, broken});
        QVERIFY(waitForImport());
        // The tree gives 3 songs and the broken folder gives 1 file passed over.
        QCOMPARE(windowForm(window).statusbar->currentMessage(),
                 QStringLiteral("Music folders imported: 3 songs, 1 passed over"));
        // A reference to the list itself, so the same list can be checked again after the next
        // import and after it is cleared.
        ProblemList &problems = *window->problems;
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.at(0).activity, QStringLiteral("Music Folder Import"));
        QCOMPARE(problems.at(0).file, QFileInfo(corrupt).canonicalFilePath());
        QVERIFY(problems.at(0).reason.startsWith(QStringLiteral("it cannot be read as audio")));
        auto *count = window->findChild<QPushButton *>(QStringLiteral("problemsButton"));
        QVERIFY(count && count->isVisibleTo(window.get()));
        QCOMPARE(count->text(), QStringLiteral("1 problem"));

        // The library's own BPM stays, a locked "none" too; the file's is named.
        const QString tagged = recordTitled("Tagged Song")->text(SongField::PersistentID);
        const QString tempo = recordTitled("Tempo")->text(SongField::PersistentID);
        editSong(tagged, [](DBelement &song) { song.setBPM("170"); });
        editSong(tempo, [](DBelement &song) {
            song.setBPM("0");
            song.setBpmLocked(true);
        });
        window->importMusicPaths({tree});
        QVERIFY(waitForImport());
        QCOMPARE(
            windowForm(window).statusbar->currentMessage(),
            QStringLiteral("Music folders imported: 3 songs, 0 passed over, 2 files' BPMs differ from the library's"));
        QCOMPARE(librarySong(tagged).bpm(), 170);
        QCOMPARE(librarySong(tempo).bpm(), 0);
        QCOMPARE(problems.size(), 3);
        // The two BPM problems may arrive in either order, so they are sorted before comparing.
        QStringList kept{problems.at(1).reason, problems.at(2).reason};
        kept.sort();
        QCOMPARE(kept, (QStringList{"file says 128, library keeps 170", "file says 91, library keeps none"}));
        QCOMPARE(count->text(), QStringLiteral("3 problems"));

        // The window lists them all until the user clears the list.
        count->click();
        auto *problemsWindow = window->findChild<ProblemsWindow *>(QStringLiteral("problemsWindow"));
        QVERIFY(problemsWindow && problemsWindow->isVisible());
        auto *table = problemsWindow->findChild<QTableView *>();
        QVERIFY(table);
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(table->model()->data(table->model()->index(0, ProblemList::ColumnFile)).toString(),
                 QFileInfo(corrupt).canonicalFilePath());
        auto *clear = problemsWindow->findChild<QPushButton *>(QStringLiteral("clearButton"));
        QVERIFY(clear);
        // Clearing empties the shared list and hides the count button.
        clear->click();
        QCOMPARE(problems.size(), 0);
        QVERIFY(!count->isVisibleTo(window.get()));
    }

    // Paths on the command line that are neither library, folder nor audio
    // file are named in the Problems window, not only on standard error.
    void commandLinePathsItCannotTakeAreProblems()
    {
        // An empty text file that is neither a library, a folder nor audio. The path nowhere does
        // not exist. Each one gives a Command Line problem, in the order the paths were given.
        const QString text = dir.filePath("notes.txt");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        window->openPaths(classifyPaths({dir.filePath("nowhere"), text}));
        QCOMPARE(window->problems->size(), 2);
        QCOMPARE(window->problems->at(0).activity, QStringLiteral("Command Line"));
        QCOMPARE(window->problems->at(0).reason, QStringLiteral("file not found"));
        QCOMPARE(window->problems->at(1).file, text);
        QCOMPARE(window->problems->at(1).reason, QStringLiteral("not a library file, music folder or audio file"));
    }

    // A user with neither iTunes nor music folders learns how to add music,
    // once, from each command that needs it.
    void noMusicSourceSaysHowToAddMusic_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("From iTunes") << "actionFrom_iTunes";
        QTest::newRow("Merge") << "actionMerge";
        QTest::newRow("BeatFind") << "actionBeatFind";
    }
    // Runs once for each command named in the data table. The only message box is answered with
    // Ok. The check expects exactly one box, no run started, BeatFind still enabled, and the flag
    // column still headed iTunes.
    void noMusicSourceSaysHowToAddMusic()
    {
        QFETCH(QString, command);
        DialogAnswerer answers;
        answers.messageBox(QMessageBox::Ok);
        window->findChild<QAction *>(command)->trigger();
        // QTRY_COMPARE because the box may only be shown once the event loop runs.
        QTRY_COMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen[0].title, QStringLiteral("No music yet"));
        QVERIFY(answers.seen[0].text.contains("From Music Folder..."));
        QVERIFY(answers.seen[0].text.contains("From iTunes"));
        QVERIFY(!answers.seen[0].text.contains("not found"));
        QVERIFY(!window->run->isRunning());
        QVERIFY(windowForm(window).actionBeatFind->isEnabled());
        QCOMPARE(window->libraryModel->headerData(ColumnItunes, Qt::Horizontal).toString(), QStringLiteral("iTunes"));
    }

    // The import itself works on a store of its own; the window only shows it.
    void importRunNeedsNoWindow()
    {
        // The run fills a SongStore of its own, so the library's size must not change. The tree's
        // 3 songs plus the single file make 4.
        const size_t librarySongs = SongStore::library().size();
        SongStore store;
        FolderImportRun run(store);
        QSignalSpy finished(&run, &FolderImportRun::finished);
        OutputCapture output;
        run.start({tree, other}, false);
        QVERIFY(run.isRunning());
        QVERIFY(finished.wait(30000));
        // The finished argument is false for a run that was not cancelled.
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY(!run.isRunning());
        QVERIFY(!store.inBulkChange());
        QCOMPARE(run.counts().songs, 4);
        QCOMPARE(store.size(), size_t(4));
        QCOMPARE(SongStore::library().size(), librarySongs);

        // Cancelled at once: it ends, and says it found nothing.
        run.start({tree}, false);
        run.cancel();
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished[1][0].toBool(), true);
        QCOMPARE(run.counts().songs, 0);
        QVERIFY(!store.inBulkChange());
    }

    void cancelEndsTheImport()
    {
        QSignalSpy done(window.get(), &Tagdesk::folderImportDone);
        window->importMusicPaths({tree});
        auto *cancel = window->findChild<QPushButton *>(QStringLiteral("folderCancelButton"));
        // The window may not be shown on screen, so being visible to the window is enough.
        QVERIFY(cancel && (cancel->isVisible() || cancel->isVisibleTo(window.get())));
        QTest::mouseClick(cancel, Qt::LeftButton);
        // Clicking cancel emits folderImportDone at once, exactly one time.
        QCOMPARE(done.count(), 1);
        QCOMPARE(windowForm(window).statusbar->currentMessage(), QStringLiteral("Music folder import cancelled"));
        QVERIFY(!window->folderImportRun->isRunning());
        QVERIFY(!SongStore::library().inBulkChange());
        // A later import runs normally.
        window->importMusicPaths({tree});
        QVERIFY(waitForImport());
        QCOMPARE(window->libraryModel->rowCount(), 3);
    }

    // Folders given, or the music source that Merge imports, while a library
    // file is read wait for its end, so the read does not empty the library
    // under the import.
    void importWaitsForALibraryFileRead_data()
    {
        QTest::addColumn<bool>("byMerge");
        QTest::newRow("folders given") << false;
        QTest::newRow("Merge importing the music source") << true;
    }
    void importWaitsForALibraryFileRead()
    {
        QFETCH(bool, byMerge);
        // Writes a library file of 100 songs so that loading it takes long enough for the import
        // to start while the load is still running.
        const QString library = dir.filePath("lib.tgd");
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<TAGDESK version=\"100\">\n");
        for (int i = 0; i < 100; ++i) {
            const QByteArray id = QByteArray::number(i);
            file.write(" <Element_Data persistentID=\"" + id + "\" title=\"Old " + id + "\"/>\n");
        }
        file.write("</TAGDESK>\n");
        file.close();
        window->loadFile(library);
        // The load must still be in progress here, or the test would not check the waiting.
        QVERIFY(window->fileLoad->loadingFile());
        if (byMerge) {
            rememberMusicFolder(tree);
            window->modified = false;
            QSignalSpy imported(window.get(), &Tagdesk::musicSourceImported);
            windowForm(window).actionMerge->trigger();
            // Here the spy is created before Merge is triggered, so waiting on it cannot miss the
            // signal.
            QVERIFY(imported.wait(30000));
            QCOMPARE(windowForm(window).statusbar->currentMessage(),
                     QStringLiteral("Merge done: 0 duplicate songs dropped"));
        } else {
            window->importMusicPaths({tree});
            QVERIFY(waitForImport());
        }
        // The 100 loaded songs plus the 3 imported songs make 103. If the import had not waited,
        // the read would have emptied the library under it.
        QCOMPARE(window->libraryModel->rowCount(), 103);
    }
};

VELMORA_TEST_MAIN(TestFolderImport)
#include "tst_folderimport.moc"
