/*
 * Tests the song record DBelement and the SongStore that holds records. The record tests cover how
 * setters turn text into typed field values, how an unset field differs from an empty one,
 * copying, and how the exact tempo and the confidence follow BPM changes. The store tests go
 * through LibraryModel for the BPM cell's tooltip, colour and padlock, and check the store's
 * byte-ordered walk and its songsShown, songsChanged and songsAboutToGo signals, alone and inside
 * a Batch. Every test uses the shared library store, and cleanup empties it after each one.
 */
#include "library/bpmtext.h"
#include "library/songstore.h"
#include "testenvironment.h"

#include "table/librarymodel.h"

#include <QBrush>
#include <QImage>
#include <climits>
#include <cmath>
#include <functional>
#include <map>

// The sizes of the store's announcements, in the order they came.
struct Announcements
{
    // Each entry is the size of one songsShown or songsChanged emission, in arrival order; a batch
    // of two songs adds a single 2.
    QList<int> shown;
    QList<int> changed;
    // Serves as the context object of both connections, so they are dropped when the Announcements
    // is destroyed and the lambdas never run on a dead this.
    QObject listening;
    explicit Announcements(SongStore &store)
    {
        QObject::connect(&store, &SongStore::songsShown, &listening,
                         [this](const QList<const Song *> &songs) { shown << int(songs.size()); });
        QObject::connect(&store, &SongStore::songsChanged, &listening,
                         [this](const QList<const Song *> &songs) { changed << int(songs.size()); });
    }
};

class TestRecord : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function; without it, songs left in the singleton store
    // would change later tests' row counts and announcements.
    void cleanup() { SongStore::library().clear(); }

    // The rows pin the parse rule: the whole text must be a number, fractions truncate toward zero
    // ("127.9" gives 127, "-3.5" gives -3), out-of-range values saturate to INT_MAX or INT_MIN,
    // and anything else, "nan" included, gives 0.
    void bpmText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bpm");
        QTest::newRow("integer") << "120" << 120;
        QTest::newRow("fraction truncated") << "127.9" << 127;
        QTest::newRow("just below a whole number") << "99.99" << 99;
        QTest::newRow("negative truncated toward zero") << "-3.5" << -3;
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("number with trailing text") << "120bpm" << 0;
        QTest::newRow("beyond int saturates") << "1e30" << INT_MAX;
        QTest::newRow("beyond int negative saturates") << "-1e30" << INT_MIN;
        QTest::newRow("nan") << "nan" << 0;
    }
    void bpmText()
    {
        QFETCH(QString, text);
        QFETCH(int, bpm);
        DBelement record;
        record.setBPM(text);
        QCOMPARE(record.bpm(), bpm);
        // Stored as an int, so the cell sorts numerically and reads back in decimal.
        QCOMPARE(record.value(SongField::Bpm).typeId(), QMetaType::Int);
        // The text is rebuilt from the stored int, so "127.9" reads back as "127" and "abc" as
        // "0".
        QCOMPARE(record.text(SongField::Bpm), QString::number(bpm));
    }

    // Only the exact texts "true" and "1" set a flag; case and surrounding spaces are not
    // forgiven.
    void flagText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("flag");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("capital True") << "True" << false;
        QTest::newRow("upper case") << "TRUE" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("padded") << " true" << false;
    }
    void flagText()
    {
        QFETCH(QString, text);
        QFETCH(bool, flag);
        DBelement record;
        record.setItunes(text);
        record.setIphone(text);
        record.setUserChanged(text);
        for (SongField field : {SongField::Itunes, SongField::Iphone, SongField::UserChanged}) {
            // Flag text is normalised, so a "1" that went in reads back as "true".
            QCOMPARE(record.text(field), flag ? QStringLiteral("true") : QStringLiteral("false"));
            QCOMPARE(record.value(field).typeId(), QMetaType::Bool);
        }
        // Parsing the stored text again gives the same flag, so the text round-trips.
        QCOMPARE(flagFromText(record.text(SongField::Itunes)), flag);
    }

    // A value never set is no value at all, which an empty text is not.
    void newRecordHasNoValues()
    {
        DBelement record;
        // songFieldCount bounds the loop, so every SongField is checked.
        for (int field = 0; field < songFieldCount; ++field) {
            QVERIFY(!record.isSet(SongField(field)));
            QVERIFY(!record.value(SongField(field)).isValid());
            QVERIFY(record.text(SongField(field)).isEmpty());
        }
        // Even a null QString marks the field as set and gives it a QString-typed value.
        record.setTitle(QString());
        QVERIFY(record.isSet(SongField::Title));
        QCOMPARE(record.value(SongField::Title).typeId(), QMetaType::QString);
        QCOMPARE(record.deviceBPM, 0);
        QVERIFY(!record.isProtected);
        QVERIFY(!record.isShown());
    }

    // The names the library file and the phone use, one per field.
    void fieldNamesAreTheFilesNames()
    {
        QStringList names;
        // The names are compared in SongField order, so field index i must correspond to the i-th
        // name in the list.
        for (int field = 0; field < songFieldCount; ++field)
            names << QString::fromLatin1(fieldName(SongField(field)));
        QCOMPARE(
            names,
            (QStringList{"persistentID", "title", "bpm", "artist", "albumTitle", "genre", "albumArtist", "composer",
                         "iTunes", "iPhone", "location", "userChanged", "phoneID", "length", "confidence"}));
    }

    void textSettersKeepTextUnchanged()
    {
        DBelement record;
        // Text setters store the text exactly: no trimming of spaces and no escaping of markup or
        // quote characters.
        record.setTitle(QStringLiteral("  Ünïcødé & <tags> \"quoted\"  "));
        QCOMPARE(record.text(SongField::Title), QStringLiteral("  Ünïcødé & <tags> \"quoted\"  "));
        record.setTitle(QString());
        QVERIFY(record.text(SongField::Title).isEmpty());
        // setIphone is a flag setter, so unlike setTitle it rewrites "1" as "true".
        record.setIphone(QStringLiteral("1"));
        QCOMPARE(record.text(SongField::Iphone), QStringLiteral("true"));
    }

    void copyKeepsValues()
    {
        DBelement record;
        record.setTitle(QStringLiteral("Song"));
        record.setBPM(QStringLiteral("128"));
        record.deviceBPM = 7;
        record.isProtected = true;
        record.setBpmAlternative(64);
        // The copy must carry the plain members deviceBPM and isProtected and the alternative, not
        // only the field values.
        DBelement copy(record);
        QCOMPARE(copy.text(SongField::Title), QStringLiteral("Song"));
        QCOMPARE(copy.bpm(), 128);
        QCOMPARE(copy.deviceBPM, 7);
        QVERIFY(copy.isProtected);
        QCOMPARE(copy.bpmAlternative(), 64);
    }

    // The BPM cell names the other level and says when the BPM is locked,
    // which its padlock shows too.
    void alternativeMarksTheBpmCell_data()
    {
        // The kept column is what bpmAlternative reads after setupRow: values from 50 to 200 stay,
        // and 49 or 201 read as 0, meaning no alternative.
        QTest::addColumn<int>("alternative");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("locked");
        QTest::newRow("double level") << 126 << 126 << false;
        QTest::newRow("lower end") << 50 << 50 << false;
        QTest::newRow("upper end") << 200 << 200 << false;
        QTest::newRow("below range is none") << 49 << 0 << false;
        QTest::newRow("above range is none") << 201 << 0 << false;
        QTest::newRow("none") << 0 << 0 << false;
        QTest::newRow("locked") << 0 << 0 << true;
        QTest::newRow("locked beside an Alternative") << 126 << 126 << true;
    }
    void alternativeMarksTheBpmCell()
    {
        QFETCH(int, alternative);
        QFETCH(int, kept);
        QFETCH(bool, locked);
        SongStore &store = SongStore::library();
        LibraryModel model(store);
        // update creates record "1" because the store is empty, and the range check is only read
        // after setupRow gives it a row.
        store.update("1", [alternative, locked](DBelement &record) {
            record.setBPM(QStringLiteral("63"));
            record.setBpmAlternative(alternative);
            record.setBpmLocked(locked);
        });
        store.setupRow("1");
        QCOMPARE(store.find("1")->bpmAlternative(), kept);
        // Row 0 is this song, because cleanup left the store empty before this test.
        const QModelIndex cell = model.index(0, ColumnBpm);
        const QString lockLine = QStringLiteral("BPM locked: BeatFind and the level commands keep it");
        // The expected tooltip is built line by line: for example, alternative 126 with a lock
        // gives "Maybe 126", a newline, then the lock line; with neither there is no tooltip at
        // all.
        QStringList tip;
        if (kept)
            tip << QStringLiteral("Maybe %1").arg(kept);
        if (locked)
            tip << lockLine;
        if (tip.isEmpty())
            QVERIFY(!cell.data(Qt::ToolTipRole).isValid());
        else
            QCOMPARE(cell.data(Qt::ToolTipRole).toString(), tip.join(QLatin1Char('\n')));
        if (kept)
            QCOMPARE(cell.data(Qt::ForegroundRole).value<QBrush>().color(), DBelement::alternativeBpmColour);
        else
            QVERIFY(!cell.data(Qt::ForegroundRole).isValid());
        // The padlock decoration is present exactly when the BPM is locked, and it must be a
        // non-null image.
        QCOMPARE(cell.data(Qt::DecorationRole).isValid(), locked);
        if (locked)
            QVERIFY(!cell.data(Qt::DecorationRole).value<QImage>().isNull());
        // Only the BPM cell has the marks.
        QVERIFY(!model.index(0, ColumnTitle).data(Qt::ToolTipRole).isValid());
        QVERIFY(!model.index(0, ColumnTitle).data(Qt::DecorationRole).isValid());
        // Settling the level takes the mark away again; the BPM and its lock stay.
        store.change("1", [](DBelement &record) { record.setBpmAlternative(0); });
        // An invalid variant's toString() is empty, so this one comparison covers both the
        // lock-only tooltip and the case with no tooltip.
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), locked ? lockLine : QString());
        QVERIFY(!cell.data(Qt::ForegroundRole).isValid());
        QCOMPARE(cell.data().toInt(), 63);
        // Unlocking takes the padlock away.
        store.change("1", [](DBelement &record) { record.setBpmLocked(false); });
        QVERIFY(!cell.data(Qt::DecorationRole).isValid());
        QVERIFY(!cell.data(Qt::ToolTipRole).isValid());
    }

    // A tempo is kept exactly and shown as the nearest whole BPM; a whole BPM
    // set any other way is its own exact tempo again.
    void exactTempoGoesWithTheBpm_data()
    {
        // The rows pin how the BPM is shown: 67.5 is shown as 68, 200.6 as 200 while its exact
        // tempo stays 200.6, and NaN counts as no tempo, 0 for both.
        QTest::addColumn<double>("tempo");
        QTest::addColumn<int>("bpm");
        QTest::addColumn<double>("exact");
        QTest::newRow("a half") << 67.5 << 68 << 67.5;
        QTest::newRow("whole") << 120. << 120 << 120.;
        QTest::newRow("upper end's fraction") << 200.6 << 200 << 200.6;
        QTest::newRow("none") << 0. << 0 << 0.;
        QTest::newRow("not a number is none") << std::nan("") << 0 << 0.;
    }
    void exactTempoGoesWithTheBpm()
    {
        QFETCH(double, tempo);
        QFETCH(int, bpm);
        QFETCH(double, exact);
        DBelement record;
        record.setBpmExact(tempo);
        // Even a tempo of 0 or NaN marks the BPM field as set.
        QVERIFY(record.isSet(SongField::Bpm));
        QCOMPARE(record.bpm(), bpm);
        QCOMPARE(record.bpmExact(), exact);
        // The field value stays an int BPM; the exact tempo is kept beside it, and the copy keeps
        // it too.
        QCOMPARE(record.value(SongField::Bpm), QVariant(bpm));
        const DBelement copy(record);
        QCOMPARE(copy.bpmExact(), exact);
        // Setting a whole BPM, whether as an int here or as text, replaces the exact tempo with
        // that number.
        record.setBPM(99);
        QCOMPARE(record.bpmExact(), 99.);
        // The fractional tempo is restored first so that the text setter's reset on the next line
        // is observable.
        record.setBpmExact(tempo);
        record.setBPM(QStringLiteral("101"));
        QCOMPARE(record.bpmExact(), 101.);
    }

    // The confidence is BeatFind's word on the BPM it found: any other change
    // of the BPM forgets it, and what leaves the BPM alone keeps it.
    void confidenceGoesWithTheBpm_data()
    {
        // Each row names one change to apply; kept says whether the confidence of 0.42 survives
        // it.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a whole BPM") << "setBPM" << false;
        QTest::newRow("a BPM as text") << "setText" << false;
        QTest::newRow("a tempo") << "setBpmExact" << false;
        QTest::newRow("the user's BPM") << "setUserBpm" << false;
        QTest::newRow("a level command's levels") << "setLevels" << false;
        QTest::newRow("an Alternative") << "setBpmAlternative" << true;
        QTest::newRow("the lock") << "setBpmLocked" << true;
        QTest::newRow("a first beat") << "setFirstBeatSeconds" << true;
    }
    void confidenceGoesWithTheBpm()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        const std::map<QString, std::function<void(DBelement &)>> changes = {
            {"setBPM", [](DBelement &r) { r.setBPM(99); }},
            {"setText", [](DBelement &r) { r.setText(SongField::Bpm, QStringLiteral("99")); }},
            {"setBpmExact", [](DBelement &r) { r.setBpmExact(99.5); }},
            {"setUserBpm", [](DBelement &r) { r.setUserBpm(99); }},
            {"setLevels",
             [](DBelement &r) {
                 // setLevels takes a tempo and an alternative, here 99.5 and 199.
                 r.setLevels({99.5, 199});
             }},
            {"setBpmAlternative", [](DBelement &r) { r.setBpmAlternative(60); }},
            {"setBpmLocked", [](DBelement &r) { r.setBpmLocked(true); }},
            {"setFirstBeatSeconds", [](DBelement &r) { r.setFirstBeatSeconds(0.5); }},
        };
        DBelement record;
        record.setBpmExact(120.4);
        record.setLevelConfidence(0.42);
        QCOMPARE(record.levelConfidence(), 0.42);
        // The confidence text is the decimal of the stored value.
        QCOMPARE(record.text(SongField::Confidence), QStringLiteral("0.42"));
        changes.at(change)(record);
        // A forgotten confidence reads as -1 and leaves the Confidence field unset.
        QCOMPARE(record.levelConfidence(), kept ? 0.42 : -1.);
        QCOMPARE(record.isSet(SongField::Confidence), kept);
        // A copy must still compare equal to the record after any of the changes.
        QCOMPARE(DBelement(record).sameValues(record), true);
    }

    void libraryIsWalkedInByteOrder()
    {
        SongStore &store = SongStore::library();
        // The IDs are mixed on purpose: digits of different lengths, upper and lower case, and a
        // leading minus sign.
        for (const char *id : {"a0", "3", "A0", "12", "1B", "-1", "0A"})
            store.update(id, [id](DBelement &record) { record.setPersistentID(QString::fromLatin1(id)); });
        QStringList walked;
        for (const Song &song : store.tableMap())
            walked << song.second.text(SongField::PersistentID);
        // The walk is by bytes, not numbers: "-" sorts before the digits, "12" before "1B" before
        // "3", and "A0" before "a0".
        QCOMPARE(walked, QStringList({"-1", "0A", "12", "1B", "3", "A0", "a0"}));
    }

    void updateCreatesAMissingRecordUnshown()
    {
        SongStore &store = SongStore::library();
        const Announcements heard(store);
        // update creates a missing song but gives it no row.
        store.update("42", [](DBelement &record) { record.setPersistentID(QStringLiteral("42")); });
        QCOMPARE(store.size(), size_t(1));
        QVERIFY(!store.find("42")->isShown());
        // change does not create a missing song: it returns false and the size stays 1.
        QVERIFY(!store.change("43", [](DBelement &) {}));
        QCOMPARE(store.size(), size_t(1));
        // Changes to a song without a row announce nothing.
        QCOMPARE(heard.shown.size() + heard.changed.size(), 0);
        // The second setupRow on a song that is already shown announces nothing, so only one
        // songsShown of one song is heard.
        store.setupRow("42");
        store.setupRow("42");
        QCOMPARE(heard.shown, QList<int>{1});
        QVERIFY(store.find("42")->isShown());
    }

    // One announcement per batch, and a removed song is announced while it is
    // still there to be looked at.
    void batchesAnnounceOnce()
    {
        SongStore &store = SongStore::library();
        for (const char *id : {"1", "2", "3"}) {
            store.update(id, [](DBelement &record) { record.setTitle(QStringLiteral("Old")); });
            store.setupRow(id);
        }
        // The listener attaches after the three rows exist, so their own songsShown emissions are
        // not counted.
        const Announcements heard(store);
        QStringList goneTitles;
        QObject listening;
        connect(&store, &SongStore::songsAboutToGo, &listening, [&goneTitles](const QList<const Song *> &songs) {
            for (const Song *song : songs)
                goneTitles << song->second.text(SongField::Title);
        });
        {
            // While the batch is in scope the store holds its signals back; they go out when it is
            // destroyed.
            SongStore::Batch batch(store);
            for (const char *id : {"1", "2"})
                store.change(id, [](DBelement &record) { record.setTitle(QStringLiteral("New")); });
            // A second change to song 1 in the same batch does not count it twice.
            store.change("1", [](DBelement &record) { record.setBPM(120); });
            store.update("4", [](DBelement &record) { record.setTitle(QStringLiteral("Fresh")); });
            store.setupRow("4");
            store.change("3", [](DBelement &record) { record.setTitle(QStringLiteral("Going")); });
            store.remove("3");
            // find already returns nothing for the removed song, yet its songsAboutToGo waits for
            // the batch to end.
            QVERIFY(!store.find("3"));
            QCOMPARE(heard.shown.size() + heard.changed.size(), 0);
            QVERIFY(goneTitles.isEmpty());
        }
        // The removed song still carries the title set just before removal, so it stays readable
        // until it is announced. songsShown covers only song 4, and songsChanged covers songs 1
        // and 2, without the new or the removed song.
        QCOMPARE(goneTitles, QStringList{"Going"});
        QCOMPARE(heard.shown, QList<int>{1});
        QCOMPARE(heard.changed, QList<int>{2});
        // Songs 1, 2 and 4 remain.
        QCOMPARE(store.size(), size_t(3));
    }
};

VELMORA_TEST_MAIN(TestRecord)
#include "tst_record.moc"
