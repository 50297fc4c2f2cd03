/*
 * Drives the iTunes import through a shown Tagdesk window and checks what each outcome leaves
 * behind. In these tests, loadItunes returns 0 for a finished or ignored import and -1 for a
 * failed one, and loadItunesDone is emitted only in the passing cases. A failure must leave
 * existing records, the table and the bulk-change state as they were. It must also report itself
 * in output, in the problem list and, for a broken file, in the status bar. Each test gets a new
 * window in init, and cleanup removes the window, the library file and the remembered music
 * folders, so no test sees another's.
 */
#include "windowform.h"
#include "librarysongs.h"
#include "table/columns.h"
#include "testenvironment.h"
#include "dialoganswerer.h"
#include "itunestestfiles.h"
#include "outputcapture.h"
#include "library/globals.h"
#include "app/tagdesk.h"
#include "itunes/itunesimportrun.h"
#include "folders/musicfolders.h"
#include "library/dbelement.h"
#include "table/problemlist.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

// The iTunes import through the window: its commands, the messages and
// problems it shows, and the table it fills. What the import takes from a
// file is tested on the import alone (tst_itunesimportrun).
class TestItunesImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileWithoutKeysFinishesInsideLoadItunes();
    void missingFileShowsItsPathAndALaterImportWorks();
    void malformedFileChangesNothing();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void secondImportWhileOneRunsIsIgnored();
    void reimportIntoSortedTable();

private:
    // The window is built and shown in init and reset in cleanup.
    std::unique_ptr<Tagdesk> window;
};

void TestItunesImport::init()
{
    window = std::make_unique<Tagdesk>();
    window->show();
}

void TestItunesImport::cleanup()
{
    window.reset();
    // The library file and the musicFolders setting outlive the window, so they are removed here;
    // otherwise the next test would start with them.
    QFile::remove(itunesLibraryPath());
    QSettings().remove(QStringLiteral("musicFolders"));
}

void TestItunesImport::fileWithoutKeysFinishesInsideLoadItunes()
{
    // A plist whose dict holds a lone string and no keys: a valid file with nothing to import.
    writeItunesLibrary("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><string>x</string></dict></plist>\n");
    QSignalSpy done(window.get(), &Tagdesk::loadItunesDone);
    QCOMPARE(window->loadItunes(), 0);
    // The done signal is counted right after loadItunes returns, so this case finishes
    // synchronously and emits the signal exactly once before the call returns.
    QCOMPARE(done.count(), 1);
    QVERIFY(window->itunesLoaded);
    QVERIFY(!window->itunesImportRun->isRunning());
    QVERIFY(!SongStore::library().inBulkChange());
    QVERIFY(windowForm(window).statusbar->currentMessage().isEmpty());
}

void TestItunesImport::missingFileShowsItsPathAndALaterImportWorks()
{
    // A user with music folders asked for iTunes: the file's own message.
    rememberMusicFolder(QDir::homePath());
    // Answers the one message box with Ok so the dialog does not block the test; seen records the
    // title and text of each box shown.
    DialogAnswerer answers;
    answers.messageBox(QMessageBox::Ok);
    QSignalSpy done(window.get(), &Tagdesk::loadItunesDone);
    QCOMPARE(window->loadItunes(), -1);
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].title, QStringLiteral("iTunes Music Library file missing"));
    QCOMPARE(answers.seen[0].text, QStringLiteral("File \"%1\" not found.").arg(itunesLibraryPath()));
    QCOMPARE(done.count(), 0);
    QVERIFY(!window->itunesImportRun->isRunning());
    QVERIFY(!window->itunesLoaded);
    // The failed load still leaves the window marked as modified.
    QVERIFY(window->modified);
    QVERIFY(!SongStore::library().inBulkChange());
    QVERIFY(windowForm(window).statusbar->currentMessage().isEmpty());

    // A later import of a good file must still work after the failure; the ID 00000000000000FF is
    // stored under the key "255".
    writeItunesLibrary(itunesLibraryFile({itunesTrackDict(itunesAudioTrack("00000000000000FF", "Later"))}));
    QVERIFY(importFromItunes(*window));
    QCOMPARE(window->libraryModel->rowCount(), 1);
    QCOMPARE(librarySong(QStringLiteral("255")).text(SongField::Title), QStringLiteral("Later"));
}

void TestItunesImport::malformedFileChangesNothing()
{
    addItunesRecord(SongStore::library(), "77", QStringLiteral("Kept"), 120);
    const QByteArray whole = itunesLibraryFile({itunesTrackDict(itunesAudioTrack("000000000000004D", "Replaced"))});
    // Cuts the file three bytes into its first "</dict>", keeping "</d", so the XML breaks off in
    // the middle of a tag.
    writeItunesLibrary(whole.left(whole.indexOf("</dict>") + 3));
    QSignalSpy done(window.get(), &Tagdesk::loadItunesDone);
    OutputCapture output;
    // The parser's complaint goes to output as a single line that ends with the line and column.
    QCOMPARE(window->loadItunes(), -1);
    const QString out = output.out();
    QVERIFY2(
        QRegularExpression(QStringLiteral("^DOMHandler problem: \\S.* Line,Col:\\d+,\\d+\\n$")).match(out).hasMatch(),
        qPrintable(out));
    QCOMPARE(done.count(), 0);
    QVERIFY(!window->itunesImportRun->isRunning());
    QVERIFY(!window->itunesLoaded);
    // The record added before the import stays the only one and keeps both its title and its
    // iTunes mark.
    QCOMPARE(SongStore::library().size(), size_t(1));
    QCOMPARE(librarySong(QStringLiteral("77")).text(SongField::Title), QStringLiteral("Kept"));
    QCOMPARE(librarySong(QStringLiteral("77")).text(SongField::Itunes), QStringLiteral("true"));
    QCOMPARE(window->libraryModel->rowCount(), 1);
    QVERIFY(!SongStore::library().inBulkChange());
    // The window says so too, with where the file broke off.
    QCOMPARE(window->problems->size(), 1);
    QCOMPARE(window->problems->at(0).activity, QStringLiteral("From iTunes"));
    QCOMPARE(window->problems->at(0).file, itunesLibraryPath());
    QVERIFY2(QRegularExpression(QStringLiteral("\\(line \\d+, column \\d+\\)$"))
                 .match(window->problems->at(0).reason)
                 .hasMatch(),
             qPrintable(window->problems->at(0).reason));
    QVERIFY(windowForm(window).statusbar->currentMessage().startsWith(
        QStringLiteral("The iTunes library file could not be read: ")));
}

void TestItunesImport::refusedFileChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    // The refusal is the expected text for each kind, checked as a prefix of both the output and
    // the problem's reason.
    QTest::addColumn<QString>("refusal");
    // A FIFO once froze the window in open() until someone wrote to it.
    QTest::newRow("FIFO") << "fifo"
                          << "it is not a regular file";
    QTest::newRow("directory") << "directory"
                               << "it is not a regular file";
    QTest::newRow("huge value") << "value"
                                << "it holds a value of more than 1 MiB";
}

void TestItunesImport::refusedFileChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    addItunesRecord(SongStore::library(), "77", QStringLiteral("Kept"), 120);
    // The path is cleared first so that mkfifo and mkpath do not meet a file left over at the same
    // path.
    QFile::remove(itunesLibraryPath());
    // For the value row, 2 << 20 makes a 2 MiB title, over the 1 MiB that the refusal text names.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(itunesLibraryPath()).constData(), 0600), 0);
    else if (kind == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(itunesLibraryPath()));
    else
        writeItunesLibrary(
            itunesLibraryFile({itunesTrackDict(itunesAudioTrack("000000000000004D", QByteArray(2 << 20, 'x')))}));
    QSignalSpy done(window.get(), &Tagdesk::loadItunesDone);
    OutputCapture output;
    // Each kind is refused with -1 and without emitting done; for the FIFO, this also means the
    // call returns without blocking.
    QCOMPARE(window->loadItunes(), -1);
    const QString out = output.out();
    QVERIFY2(
        out.startsWith(QStringLiteral("iTunes library file \"%1\" not read: %2").arg(itunesLibraryPath(), refusal)),
        qPrintable(out));
    QCOMPARE(done.count(), 0);
    QVERIFY(!window->itunesImportRun->isRunning());
    QCOMPARE(SongStore::library().size(), size_t(1));
    QCOMPARE(librarySong(QStringLiteral("77")).text(SongField::Itunes), QStringLiteral("true"));
    QVERIFY(!SongStore::library().inBulkChange());
    QCOMPARE(window->problems->size(), 1);
    QVERIFY2(window->problems->at(0).reason.startsWith(refusal), qPrintable(window->problems->at(0).reason));
    // cleanup only removes files, so the directory made for the directory row is removed here.
    QFile::remove(itunesLibraryPath());
    QDir().rmdir(itunesLibraryPath());
}

void TestItunesImport::secondImportWhileOneRunsIsIgnored()
{
    writeItunesLibrary(
        itunesLibraryFile({itunesTrackDict(itunesAudioTrack("1", "One")), itunesTrackDict(itunesAudioTrack("2", "Two")),
                           itunesTrackDict(itunesAudioTrack("3", "Three"))}));
    QSignalSpy done(window.get(), &Tagdesk::loadItunesDone);
    // Starts the import without waiting for it, so the run is still going when loadItunes is
    // called.
    window->from_iTunesSync();
    QVERIFY(window->itunesImportRun->isRunning());
    // A second request while one is running returns 0 and starts nothing.
    QCOMPARE(window->loadItunes(), 0);
    // Waits up to 10 s for the first run to finish, then 50 ms more so that a stray second signal
    // would be counted.
    QVERIFY(done.wait(10000));
    QTest::qWait(50);
    QCOMPARE(done.count(), 1);
    QCOMPARE(window->libraryModel->rowCount(), 3);
}

// A second import refreshes records that a sort has moved around the table.
void TestItunesImport::reimportIntoSortedTable()
{
    installItunesLibrary(QStringLiteral("Mac-iTunes-Library_iTunes_Music_Library.xml"));
    QVERIFY(importFromItunes(*window));
    const LibraryModel *model = window->libraryModel;
    const int rows = model->rowCount();
    SongStore &store = SongStore::library();
    // Every record in the table gets a changed title and is marked as not from iTunes, so the
    // reimport must overwrite both.
    for (const Song &shown : store.tableMap()) {
        store.change(shown.first, [](DBelement &record) {
            record.setTitle(QStringLiteral("Changed"));
            record.setItunes(QStringLiteral("false"));
        });
    }
    // This record is not in the file: it must stay, keep the false mark and add exactly one row.
    addItunesRecord(SongStore::library(), "5", QStringLiteral("Library Only"), 100);
    QVERIFY(importFromItunes(*window));
    QCOMPARE(model->rowCount(), rows + 1);
    QVERIFY(!hasEmptyRow(*model, SongStore::library()));
    QStringList titles;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Each row is looked up through its persistent-ID cell, so any row whose title cell
        // disagrees with its record after the sort fails here.
        const DBelement &record = librarySong(cellText(model, row, ColumnPersistentID));
        QCOMPARE(cellText(model, row, ColumnTitle), record.text(SongField::Title));
        QCOMPARE(record.text(SongField::Itunes),
                 QString::fromLatin1(record.text(SongField::PersistentID) == "5" ? "false" : "true"));
        titles << record.text(SongField::Title);
    }
    QVERIFY(!titles.contains(QStringLiteral("Changed")));
    QStringList sorted = titles;
    std::sort(sorted.begin(), sorted.end());
    // The rows must come out in title order, so the reimport keeps the table sorted.
    QCOMPARE(titles, sorted);
}

VELMORA_TEST_MAIN(TestItunesImport)
#include "tst_itunesimport.moc"
