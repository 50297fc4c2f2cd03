/*
 * Checks that importFolderSong turns a found file into a library record the way an iTunes track
 * would. Each test builds a fresh SongStore with a LibraryModel over it and imports a FoundSong
 * made by foundSong. It then reads the record back through the one key that every song here
 * shares. The BPM rows pin how tag text becomes a number and when a record keeps its own. The
 * other tests cover the title fallback, the length, the iTunes mark and the reuse of one row on a
 * second import.
 */
#include "librarysongs.h"
#include "testenvironment.h"
#include "folders/foldersongimport.h"
#include "library/itunesrules.h"
#include "library/dbelement.h"
#include "table/columns.h"
#include "table/librarymodel.h"

#include <memory>

namespace {

FoundSong foundSong(const QString &path, const QString &title, const QString &bpm)
{
    FoundSong song;
    song.path = path;
    // Every found song carries this one ID, so each import in a test lands on the same record, the
    // one that key names.
    song.persistentID = QStringLiteral("F00000000000000A");
    song.tags.title = title;
    song.tags.artist = QStringLiteral("Artist");
    song.tags.bpm = bpm;
    return song;
}

} // namespace

// A found song becomes a record as an iTunes track does: same key rule, same
// BPM rule, shown in the table.
class TestFolderSongImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<SongStore> store;
    std::unique_ptr<LibraryModel> model;
    const std::string key = libraryKey(persistentIDFromHex(QStringLiteral("F00000000000000A")));

    // The song every test imports.
    const DBelement &record() const { return storeSong(*store, QString::fromStdString(key)); }

private slots:
    void init()
    {
        store = std::make_unique<SongStore>();
        model = std::make_unique<LibraryModel>(*store);
    }
    void cleanup()
    {
        // The model was built over *store, so it is destroyed before the store.
        model.reset();
        store.reset();
    }

    void takesTheTagBpmByTheItunesRule_data()
    {
        QTest::addColumn<int>("bpmBefore");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("tagBpm");
        QTest::addColumn<int>("bpmAfter");
        // The rows expect the tag value rounded to the nearest whole number (120.5 gives 121),
        // with a comma read as a decimal point. A value of 50 is kept, while 49.49 and 200.9 give
        // 0, as do text, negatives, 1e9, nan and an empty tag. The last four rows show that an
        // existing BPM wins over the tag's and that a locked record never takes one.
        QTest::newRow("fraction") << 0 << false << "120.5" << 121;
        QTest::newRow("decimal comma") << 0 << false << "120,4" << 120;
        QTest::newRow("top of range") << 0 << false << "200.9" << 0;
        QTest::newRow("bottom of range") << 0 << false << "50" << 50;
        QTest::newRow("below range") << 0 << false << "49.49" << 0;
        QTest::newRow("not a number") << 0 << false << "abc" << 0;
        QTest::newRow("negative") << 0 << false << "-3" << 0;
        QTest::newRow("huge exponent") << 0 << false << "1e9" << 0;
        QTest::newRow("not a number either") << 0 << false << "nan" << 0;
        QTest::newRow("empty") << 0 << false << "" << 0;
        QTest::newRow("record has one") << 90 << false << "130" << 90;
        QTest::newRow("record keeps its own") << 90 << false << "" << 90;
        QTest::newRow("locked BPM kept") << 90 << true << "130" << 90;
        QTest::newRow("locked without a BPM stays without") << 0 << true << "130" << 0;
    }
    void takesTheTagBpmByTheItunesRule()
    {
        QFETCH(int, bpmBefore);
        QFETCH(bool, locked);
        QFETCH(QString, tagBpm);
        QFETCH(int, bpmAfter);
        // A fresh record needs no setup; a prior BPM or lock is written in before the import only
        // when the row asks for one.
        if (bpmBefore || locked)
            store->update(key, [bpmBefore, locked](DBelement &record) {
                record.setBPM(QString::number(bpmBefore));
                record.setBpmLocked(locked);
            });
        // The true argument marks the song as in the music source; afterwards the lock must read
        // the same as before, so the import never changes it.
        importFolderSong(*store, foundSong("/m/a.mp3", "A", tagBpm), true);
        QCOMPARE(record().bpm(), bpmAfter);
        QCOMPARE(record().bpmLocked(), locked);
    }

    void fillsTheRecordAndShowsIt()
    {
        // A blank title falls back to the file name without its last extension, so "My
        // Song.live.flac" gives "My Song.live".
        importFolderSong(*store, foundSong("/m/x/My Song.live.flac", " ", "99"), true);
        const DBelement &record = this->record();
        QCOMPARE(record.text(SongField::PersistentID), QString::fromStdString(key));
        // The ID read as a signed 64-bit number: 0xF000000000000000 is -1152921504606846976, and
        // adding 0xA gives -1152921504606846966.
        QCOMPARE(key, std::string("-1152921504606846966"));
        QCOMPARE(record.text(SongField::Title), QStringLiteral("My Song.live"));
        QCOMPARE(record.text(SongField::Artist), QStringLiteral("Artist"));
        QCOMPARE(record.text(SongField::Location), QStringLiteral("/m/x/My Song.live.flac"));
        // This reads "true" because the import was told the song is in the music source.
        QCOMPARE(record.text(SongField::Itunes), QStringLiteral("true"));
        QVERIFY(record.isShown());
        QCOMPARE(model->rowCount(), 1);

        // Found again: the same row, the tags' new values.
        importFolderSong(*store, foundSong("/m/x/My Song.live.flac", "Named", "99"), true);
        // The reference taken before the second import is still read, so the test relies on the
        // record being updated in place.
        QCOMPARE(record.text(SongField::Title), QStringLiteral("Named"));
        QCOMPARE(model->rowCount(), 1);
    }

    // The length the file's header gives; a file that gives none leaves the
    // one the record has.
    void takesTheLengthTheFileTells()
    {
        FoundSong song = foundSong("/m/a.mp3", "A", "");
        song.tags.lengthSeconds = 245;
        importFolderSong(*store, song, true);
        const DBelement &record = this->record();
        QCOMPARE(record.lengthSeconds(), 245);
        // A length of 0 stands for a header that gives none, so the record keeps 245.
        song.tags.lengthSeconds = 0;
        importFolderSong(*store, song, true);
        QCOMPARE(record.lengthSeconds(), 245);
        song.tags.lengthSeconds = 200;
        importFolderSong(*store, song, true);
        QCOMPARE(record.lengthSeconds(), 200);
    }

    // Outside the user's music source, a new song is marked as not in it and
    // a known song keeps its mark.
    void marksOnlyWhatTheMusicSourceHolds()
    {
        // With false, a new record is marked as not in the music source.
        importFolderSong(*store, foundSong("/m/a.mp3", "A", ""), false);
        QCOMPARE(record().text(SongField::Itunes), QStringLiteral("false"));
        // The mark is written as "1" but reads back as "true"; the later import with false leaves
        // it as it is.
        store->change(key, [](DBelement &record) { record.setItunes(QStringLiteral("1")); });
        importFolderSong(*store, foundSong("/m/a.mp3", "A", ""), false);
        QCOMPARE(record().text(SongField::Itunes), QStringLiteral("true"));
    }
};

VELMORA_TEST_MAIN(TestFolderSongImport)
#include "tst_foldersongimport.moc"
