/*
 * Drives an ItunesImportRun over a SongStore of its own, with a LibraryModel over that store, and
 * checks what the import leaves behind. Each test writes an iTunes library XML to
 * itunesLibraryPath(), starts the run and waits for sourceImported. It then checks the records in
 * the store, the rows in the model and, through OutputCapture, the one line printed per track.
 * init builds the store before the model and the run because both take it by reference, and
 * cleanup releases them in the reverse order. Data-driven cases pin the BPM range, the Kind rules,
 * the rounding of Total Time and real library files against their .expected.tsv listings.
 */
#include "itunestestfiles.h"
#include "outputcapture.h"
#include "testenvironment.h"
#include "itunes/itunesimportrun.h"
#include "library/dbelement.h"
#include "library/songstore.h"
#include "librarysongs.h"
#include "table/columns.h"
#include "table/librarymodel.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// The iTunes import on a store of its own, with no window: what it takes
// from each track, what it leaves, and what it prints.
class TestItunesImportRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void damagedFileIsRefusedWithItsPlace();
    void recordNoLongerInItunesKeepsItsFields();
    void bpmTakenOver_data();
    void bpmTakenOver();
    void kindDecides_data();
    void kindDecides();
    void writesOneLinePerTrack();
    void totalTimeGivesTheLength_data();
    void totalTimeGivesTheLength();
    void fileWithBpmKeys();
    void realFiles_data();
    void realFiles();

private:
    // Imports the iTunes library file into the store; false when the run
    // did not end.
    bool importIntoStore();
    // Looks a record up by its persistent ID text through storeSong; the returned reference points
    // into the store and is valid only while the store lives.
    const DBelement &song(const QString &id) const;

    // Owned here; model and run keep references to *store, so the store must be the last of the
    // three to go.
    std::unique_ptr<SongStore> store;
    std::unique_ptr<LibraryModel> model;
    std::unique_ptr<ItunesImportRun> run;
};

void TestItunesImportRun::init()
{
    store = std::make_unique<SongStore>();
    model = std::make_unique<LibraryModel>(*store);
    run = std::make_unique<ItunesImportRun>(*store, QStringLiteral("iTunes Import"));
}

void TestItunesImportRun::cleanup()
{
    // The run and the model refer to the store, so they are released before it.
    run.reset();
    model.reset();
    store.reset();
    // The library file is removed so that the next test starts without one.
    QFile::remove(itunesLibraryPath());
}

bool TestItunesImportRun::importIntoStore()
{
    QSignalSpy done(run.get(), &ItunesImportRun::sourceImported);
    // A false start means the run refused the file, and the method returns false without waiting.
    // The signal may already have come inside start, so a count of 1 is accepted before waiting up
    // to 30000 ms for it.
    return run->start(itunesLibraryPath()) && (done.count() == 1 || done.wait(30000));
}

const DBelement &TestItunesImportRun::song(const QString &id) const { return storeSong(*store, id); }

// The run signals its end once every track is in the store; a damaged file
// is refused with the place of the damage and changes nothing. The library
// the window shows is never touched.
void TestItunesImportRun::damagedFileIsRefusedWithItsPlace()
{
    // The size of the shared library is taken now, so the last check can show the refused import
    // did not change it.
    const size_t librarySongs = SongStore::library().size();
    // The hex ID 00000000000000FF becomes the key "255" in the store, as song("255") below relies
    // on.
    const QByteArray whole = itunesLibraryFile({itunesTrackDict(itunesAudioTrack("00000000000000FF", "Later"))});
    writeItunesLibrary(whole);
    QSignalSpy refused(run.get(), &ItunesImportRun::refused);
    QVERIFY(importIntoStore());
    QVERIFY(!run->isRunning());
    QVERIFY(!store->inBulkChange());
    QCOMPARE(store->size(), size_t(1));
    QCOMPARE(song("255").text(SongField::Title), QStringLiteral("Later"));

    QSignalSpy finished(run.get(), &ItunesImportRun::sourceImported);
    // Cutting the file three bytes into the first "</dict>" leaves "</d", so the XML is no longer
    // well-formed.
    writeItunesLibrary(whole.left(whole.indexOf("</dict>") + 3));
    // The refusal comes from start itself. The refused signal carries the path and a message that
    // gives the line, and sourceImported never fires.
    QVERIFY(!run->start(itunesLibraryPath()));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused[0][0].toString(), itunesLibraryPath());
    QVERIFY2(refused[0][1].toString().contains(QStringLiteral(" (line ")), qPrintable(refused[0][1].toString()));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!store->inBulkChange());
    // The record from the first import is still marked as in iTunes, so the refused run did not
    // mark anything as gone.
    QCOMPARE(song("255").text(SongField::Itunes), QStringLiteral("true"));
    QCOMPARE(SongStore::library().size(), librarySongs);
}

void TestItunesImportRun::recordNoLongerInItunesKeepsItsFields()
{
    // Record 42 is made with BPM 120; as the checks show, it also gets the artist "Library
    // Artist".
    addItunesRecord(*store, "42", QStringLiteral("Gone From iTunes"), 120);
    writeItunesLibrary(itunesLibraryFile({itunesTrackDict(itunesAudioTrack("00000000000000FF", "Still There"))}));
    QVERIFY(importIntoStore());
    const DBelement &kept = song("42");
    QCOMPARE(kept.text(SongField::Title), QStringLiteral("Gone From iTunes"));
    QCOMPARE(kept.text(SongField::Artist), QStringLiteral("Library Artist"));
    QCOMPARE(kept.bpm(), 120);
    // A record that the file no longer lists stays, is still shown and keeps its fields, but its
    // Itunes field becomes false, which is value 0.
    QCOMPARE(kept.text(SongField::Itunes), QStringLiteral("false"));
    QCOMPARE(kept.value(SongField::Itunes).toInt(), 0);
    QVERIFY(kept.isShown());
    QCOMPARE(song("255").text(SongField::Itunes), QStringLiteral("true"));
    // Two rows: the kept record and the imported track 255.
    QCOMPARE(model.get()->rowCount(), 2);
}

void TestItunesImportRun::bpmTakenOver_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QByteArray>("itunes");
    QTest::addColumn<int>("expected");
    // A BPM from iTunes is taken only within 50..200 inclusive, so 49 and 201 leave 0. An existing
    // BPM is kept, and a locked record without a BPM stays at 0.
    QTest::newRow("49 leaves none") << 0 << false << QByteArray("49") << 0;
    QTest::newRow("50 fills") << 0 << false << QByteArray("50") << 50;
    QTest::newRow("200 fills") << 0 << false << QByteArray("200") << 200;
    QTest::newRow("201 leaves none") << 0 << false << QByteArray("201") << 0;
    QTest::newRow("existing kept") << 95 << false << QByteArray("122") << 95;
    QTest::newRow("locked kept") << 95 << true << QByteArray("122") << 95;
    QTest::newRow("locked without a BPM stays without") << 0 << true << QByteArray("122") << 0;
}

void TestItunesImportRun::bpmTakenOver()
{
    QFETCH(int, existing);
    QFETCH(bool, locked);
    QFETCH(QByteArray, itunes);
    QFETCH(int, expected);
    // A record is made beforehand only when the row needs a BPM or a lock on it; otherwise the
    // import creates track 255 itself.
    if (existing > 0 || locked) {
        addItunesRecord(*store, "255", QStringLiteral("Known"), existing);
        store->change("255", [locked](DBelement &record) { record.setBpmLocked(locked); });
    }
    ItunesKeys track = itunesAudioTrack("00000000000000FF", "Tempo");
    track.append({"BPM", "<integer>" + itunes + "</integer>"});
    writeItunesLibrary(itunesLibraryFile({itunesTrackDict(track)}));
    QVERIFY(importIntoStore());
    QCOMPARE(song("255").bpm(), expected);
    // The import never changes the lock flag.
    QCOMPARE(song("255").bpmLocked(), locked);
    QCOMPARE(model.get()->rowCount(), 1);
}

void TestItunesImportRun::kindDecides_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<bool>("isProtected");
    // Audio kinds are imported, and "protected" in the Kind text, in any letter case, sets
    // isProtected. Video and an empty Kind are not imported, and a record made earlier for such a
    // track is not left in tableMap.
    QTest::newRow("audio") << QByteArray("<string>MPEG audio file</string>") << false << true << false;
    QTest::newRow("protected") << QByteArray("<string>Protected AAC audio file</string>") << false << true << true;
    QTest::newRow("protected, any case") << QByteArray("<string>pROTECTED aac AuDiO FiLe</string>") << true << true
                                         << true;
    QTest::newRow("video, new") << QByteArray("<string>MPEG-4 video file</string>") << false << false << false;
    QTest::newRow("video, shown before") << QByteArray("<string>MPEG-4 video file</string>") << true << false << false;
    QTest::newRow("no kind text") << QByteArray("<string></string>") << true << false << false;
}

void TestItunesImportRun::kindDecides()
{
    QFETCH(QByteArray, kind);
    QFETCH(bool, shownBefore);
    QFETCH(bool, imported);
    QFETCH(bool, isProtected);
    if (shownBefore)
        addItunesRecord(*store, "255", QStringLiteral("A Shown Song"), 0);
    // Built by hand rather than with itunesAudioTrack, so the row's Kind is the only Kind the
    // track has.
    const ItunesKeys track = {
        {"Persistent ID", "<string>00000000000000FF</string>"}, {"Name", "<string>Song</string>"}, {"Kind", kind}};
    writeItunesLibrary(
        itunesLibraryFile({itunesTrackDict(itunesAudioTrack("0000000000000001", "Other")), itunesTrackDict(track)}));
    QVERIFY(importIntoStore());
    QCOMPARE(store->tableMap().count("255") == 1, imported);
    QCOMPARE(model.get()->rowCount(), imported ? 2 : 1);
    // When track 255 drops out, no blank row may stay behind in the model.
    QVERIFY(!hasEmptyRow(*model, *store));
    if (imported) {
        QCOMPARE(song("255").isProtected, isProtected);
        QCOMPARE(song("255").text(SongField::Title), QStringLiteral("Song"));
    }
}

void TestItunesImportRun::writesOneLinePerTrack()
{
    const ItunesKeys tempo = {
        {"Name", "<string>Tempo</string>"},           {"BPM", "<integer>122</integer>"},
        {"Total Time", "<integer>245700</integer>"},  {"Persistent ID", "<string>00000000000000FF</string>"},
        {"Kind", "<string>MPEG audio file</string>"}, {"Location", "<string>file:///Music/a%20b.mp3</string>"}};
    // An empty persistent ID prints "unknown" and gives no record.
    const ItunesKeys noID = {{"Name", "<string>No ID</string>"}, {"Persistent ID", "<string/>"}};
    // An all-F ID prints as -1, and the track is video, so it is not stored and its BPM 90 is not
    // printed.
    const ItunesKeys video = {{"Persistent ID", "<string>FFFFFFFFFFFFFFFF</string>"},
                              {"Location", "<string>file://localhost/Movies/v.m4v</string>"},
                              {"Kind", "<string>MPEG-4 video file</string>"},
                              {"BPM", "<integer>90</integer>"}};
    writeItunesLibrary(itunesLibraryFile({itunesTrackDict(tempo), itunesTrackDict(noID), itunesTrackDict(video)}));
    OutputCapture output;
    QVERIFY(importIntoStore());
    QCOMPARE(output.out(),
             QStringLiteral("QVX Persistent ID found: 255 BPM: 122 loc: /Music/a b.mp3 \n"
                            "QVX Persistent ID found: unknown\n"
                            "QVX Persistent ID found: -1 loc: //localhost/Movies/v.m4v \n"));
    QCOMPARE(store->size(), size_t(1));
    QCOMPARE(song("255").bpm(), 122);
    QCOMPARE(song("255").text(SongField::Location), QStringLiteral("/Music/a b.mp3"));
    // 245700 ms is 245.7 s, which rounds to 246.
    QCOMPARE(song("255").lengthSeconds(), 246);
}

// "Total Time" is in milliseconds; the song keeps the nearest second, and
// nothing for a time that is none.
void TestItunesImportRun::totalTimeGivesTheLength_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("seconds");
    // 245700 gives 245.7 and so 246; 245499 gives 245.499 and so 245. Zero, a negative time, a
    // non-integer value and a value too large for any song all give 0.
    QTest::newRow("rounded up") << QByteArray("<integer>245700</integer>") << 246;
    QTest::newRow("rounded down") << QByteArray("<integer>245499</integer>") << 245;
    QTest::newRow("zero") << QByteArray("<integer>0</integer>") << 0;
    QTest::newRow("negative") << QByteArray("<integer>-5000</integer>") << 0;
    QTest::newRow("not a number") << QByteArray("<string>long</string>") << 0;
    QTest::newRow("beyond any song") << QByteArray("<integer>99999999999999999</integer>") << 0;
}

void TestItunesImportRun::totalTimeGivesTheLength()
{
    QFETCH(QByteArray, value);
    QFETCH(int, seconds);
    ItunesKeys track = itunesAudioTrack("00000000000000FF", "Timed");
    track.append({"Total Time", value});
    writeItunesLibrary(itunesLibraryFile({itunesTrackDict(track)}));
    QVERIFY(importIntoStore());
    QCOMPARE(song("255").lengthSeconds(), seconds);
    // The Length cell is empty exactly when the length is 0.
    QCOMPARE(cellText(model.get(), 0, ColumnLength).isEmpty(), seconds == 0);
}

void TestItunesImportRun::fileWithBpmKeys()
{
    installItunesLibrary(QStringLiteral("bpm_keys_iTunes_Music_Library.xml"));
    OutputCapture output;
    QVERIFY(importIntoStore());
    // The five tracks of this file give 0, 50, 122, 200 and 0, which follows the 50..200 rule of
    // bpmTakenOver.
    const QList<QPair<std::string, int>> expected = {
        {"40961", 0}, {"40962", 50}, {"40963", 122}, {"40964", 200}, {"40965", 0}};
    QCOMPARE(store->size(), size_t(expected.size()));
    for (const auto &[key, bpm] : expected)
        QCOMPARE(song(QString::fromStdString(key)).bpm(), bpm);
    // Track 40964 is protected yet still takes its BPM of 200.
    QVERIFY(song("40964").isProtected);
    QVERIFY(!song("40963").isProtected);
    QCOMPARE(model.get()->rowCount(), expected.size());
    // The localhost location keeps "//localhost", and its path is printed in full.
    QVERIFY(output.out().contains(
        QStringLiteral("QVX Persistent ID found: 40963 BPM: 122 loc: //localhost/Users/tester/Music/iTunes/"
                       "iTunes Music/The Testers/Tempo Tests/03 Mid Tempo.m4a \n")));
}

void TestItunesImportRun::realFiles_data()
{
    QTest::addColumn<QString>("library");
    // Each row names a library file; its .xml and .expected.tsv share that name.
    for (const char *name : {"mixxx_iTunes_Music_Library", "rkiv-python_iTunes", "beets_itunes_library_windows",
                             "beets_itunes_library_unix", "Mac-iTunes-Library_iTunes_Music_Library"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Each real file gives exactly the tracks it holds, with every field taken
// over, as an independent reading of the file lists them.
void TestItunesImportRun::realFiles()
{
    QFETCH(QString, library);
    installItunesLibrary(library + QStringLiteral(".xml"));
    // Each line of the listing is one track: ID, title, artist, album, genre, album artist,
    // composer, location and the protected flag, separated by tabs.
    QFile expectedFile(testDataPath(library + QStringLiteral(".expected.tsv")));
    QVERIFY(expectedFile.open(QIODevice::ReadOnly | QIODevice::Text));
    // SkipEmptyParts drops the empty piece after the last newline, so it is not counted as a
    // track.
    const QStringList expected = QString::fromUtf8(expectedFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    OutputCapture output;
    QVERIFY(importIntoStore());
    QCOMPARE(store->size(), size_t(expected.size()));
    QCOMPARE(model.get()->rowCount(), expected.size());
    QString lines;
    for (const QString &line : expected) {
        const QStringList field = line.split(QLatin1Char('\t'));
        // find gives null for an ID the store lacks, and QVERIFY2 then names that ID.
        const DBelement *found = store->find(field[0].toStdString());
        QVERIFY2(found, qPrintable(field[0]));
        const DBelement &record = *found;
        QCOMPARE(record.text(SongField::PersistentID), field[0]);
        QCOMPARE(record.text(SongField::Title), field[1]);
        QCOMPARE(record.text(SongField::Artist), field[2]);
        QCOMPARE(record.text(SongField::AlbumTitle), field[3]);
        QCOMPARE(record.text(SongField::Genre), field[4]);
        QCOMPARE(record.text(SongField::AlbumArtist), field[5]);
        QCOMPARE(record.text(SongField::Composer), field[6]);
        QCOMPARE(record.text(SongField::Location), field[7]);
        QCOMPARE(record.isProtected, field[8] == QLatin1String("true"));
        QCOMPARE(record.text(SongField::Itunes), QStringLiteral("true"));
        // No track of these files ends up with a BPM.
        QCOMPARE(record.bpm(), 0);
        QVERIFY(record.isShown());
        // The expected output is built in the listing's order and has no BPM part.
        lines += QStringLiteral("QVX Persistent ID found: %1 loc: %2 \n").arg(field[0], field[7]);
    }
    // The whole output is compared, so the number, order and wording of the lines must all match.
    QCOMPARE(output.out(), lines);
}

VELMORA_TEST_MAIN(TestItunesImportRun)
#include "tst_itunesimportrun.moc"
