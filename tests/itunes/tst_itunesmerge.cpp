/*
 * Checks how duplicate songs in the library are merged: the outcome of mergePair for one pair,
 * findDuplicates over the store's table map with a callback that carries BPMs, the phone links
 * carried by mergeDuplicateSongs, and the merge command run through the window or an
 * ItunesImportRun. Records go straight into the shared SongStore::library() through addRecord, and
 * cleanup empties it and deletes the iTunes library file, so each test starts from nothing. The
 * merge after an import finishes later, so the window tests wait on musicSourceImported or
 * sourceImported before they look at the printed "Merge done" line, the keys and the model's rows.
 */
#include "librarysongs.h"
#include "table/columns.h"
#include "table/librarymodel.h"
#include "testenvironment.h"
#include "dialoganswerer.h"
#include "itunestestfiles.h"
#include "outputcapture.h"
#include "app/tagdesk.h"
#include "itunes/itunesimportrun.h"
#include "itunes/duplicatemerge.h"
#include "library/dbelement.h"
#include "itunes/librarymerge.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <sstream>

namespace {

// A record as the merge sees it: "key:title:artist:composer:inItunes:bpm".
void addRecord(const QString &description)
{
    // Expects exactly six fields, so a description with fewer colons would index past the list;
    // empty fields, as in "1::::1:0", become empty strings, which lets a row give a record whose
    // title, artist and composer are all blank.
    const QStringList part = description.split(QLatin1Char(':'));
    // The first field is both the store key and the persistent ID, so key and ID agree; the iTunes
    // flag and the BPM are given as text such as "1" or "120".
    SongStore::library().update(part[0].toStdString(), [&part](DBelement &record) {
        record.setPersistentID(part[0]);
        record.setTitle(part[1]);
        record.setArtist(part[2]);
        record.setComposer(part[3]);
        record.setItunes(part[4]);
        record.setBPM(part[5]);
    });
}

// Walks the table map in key order, which the expected strings show to be the byte order of the
// std::string keys ("-7", "1", "12", "3"); two records give, say, "1=120 2=120".
QString bpmsByKey()
{
    QStringList bpms;
    for (const auto &[key, record] : SongStore::library().tableMap())
        bpms << QString::fromStdString(key) + QLatin1Char('=') + QString::number(record.bpm());
    return bpms.join(QLatin1Char(' '));
}

} // namespace

// The data-driven tests call mergePair and findDuplicates on their own; the others run the whole
// merge and look at the store, the printed output and the window's model.
class TestItunesMerge : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void pairTable_data();
    void pairTable();
    void findsDuplicates_data();
    void findsDuplicates();
    void carriesPhoneLinks_data();
    void carriesPhoneLinks();

    void mergeKeepsTheItunesRecordAndItsRow();
    void mergeCarriesTheLockWithTheBpm();
    void cancelledSaveQuestionDoesNothing();
    void failedImportBreaksTheConnection();
    void mergeDuringAnImportFollowsIt();
};

// Runs after each test function, and after each row of the data-driven ones; without it the next
// row would see records left in the shared library by addRecord.
void TestItunesMerge::cleanup()
{
    SongStore::library().clear();
    QFile::remove(itunesLibraryPath());
}

// Each side is given as in iTunes, BPM, locked. When exactly one side is in iTunes the other is
// dropped; with both or neither nothing is dropped and no BPM moves. The kept side takes the
// dropped side's BPM only when the kept BPM is 0, the kept side is not locked and the dropped BPM
// is not 0; a lock on the dropped side does not stop it, as the "a locked BPM goes over" row
// shows.
void TestItunesMerge::pairTable_data()
{
    using Side = PairOutcome::Side;
    QTest::addColumn<bool>("currentIn");
    QTest::addColumn<int>("currentBpm");
    QTest::addColumn<bool>("currentLocked");
    QTest::addColumn<bool>("earlierIn");
    QTest::addColumn<int>("earlierBpm");
    QTest::addColumn<bool>("earlierLocked");
    QTest::addColumn<Side>("dropped");
    QTest::addColumn<Side>("takesBpm");
    QTest::newRow("current in iTunes, takes BPM")
        << true << 0 << false << false << 120 << false << Side::Earlier << Side::Current;
    QTest::newRow("current in iTunes, keeps its BPM")
        << true << 95 << false << false << 120 << false << Side::Earlier << Side::Neither;
    QTest::newRow("current in iTunes, nothing to take")
        << true << 0 << false << false << 0 << false << Side::Earlier << Side::Neither;
    QTest::newRow("earlier in iTunes, takes BPM")
        << false << 120 << false << true << 0 << false << Side::Current << Side::Earlier;
    QTest::newRow("earlier in iTunes, keeps its BPM")
        << false << 120 << false << true << 95 << false << Side::Current << Side::Neither;
    QTest::newRow("both in iTunes") << true << 0 << false << true << 120 << false << Side::Neither << Side::Neither;
    QTest::newRow("neither in iTunes") << false << 0 << false << false << 120 << false << Side::Neither
                                       << Side::Neither;
    QTest::newRow("a locked BPM goes over")
        << true << 0 << false << false << 120 << true << Side::Earlier << Side::Current;
    QTest::newRow("current locked without a BPM keeps none")
        << true << 0 << true << false << 120 << false << Side::Earlier << Side::Neither;
    QTest::newRow("earlier locked without a BPM keeps none")
        << false << 120 << true << true << 0 << true << Side::Current << Side::Neither;
    QTest::newRow("a lock without a BPM does not go over")
        << true << 0 << false << false << 0 << true << Side::Earlier << Side::Neither;
}

void TestItunesMerge::pairTable()
{
    using Side = PairOutcome::Side;
    QFETCH(bool, currentIn);
    QFETCH(int, currentBpm);
    QFETCH(bool, currentLocked);
    QFETCH(bool, earlierIn);
    QFETCH(int, earlierBpm);
    QFETCH(bool, earlierLocked);
    QFETCH(Side, dropped);
    QFETCH(Side, takesBpm);
    // mergePair takes the current side first and the earlier one second, each braced as in iTunes,
    // BPM, locked.
    const PairOutcome outcome =
        mergePair({currentIn, currentBpm, currentLocked}, {earlierIn, earlierBpm, earlierLocked});
    QCOMPARE(outcome.dropped, dropped);
    QCOMPARE(outcome.takesBpm, takesBpm);
}

// A record string is "key:title:artist:composer:inItunes:bpm". Records pair only when title,
// artist and composer match exactly, case and trailing blanks included. Each row expects the
// dropped keys, the BPMs by key after carrying, and the printed output, which in these rows is
// "HMM" once for each pair whose earlier-scanned record is the one in iTunes.
void TestItunesMerge::findsDuplicates_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("bpms");
    QTest::addColumn<QString>("output");
    QTest::newRow("no shared title") << QStringList{"1:A:x::1:0", "2:B:x::0:120"} << QStringList{} << "1=0 2=120"
                                     << "";
    QTest::newRow("iTunes record has the smaller key")
        << QStringList{"1:A:x::1:0", "2:A:x::0:120"} << QStringList{"2"} << "1=120 2=120"
        << "HMM\n";
    QTest::newRow("iTunes record has the larger key")
        << QStringList{"1:A:x::0:120", "2:A:x::1:0"} << QStringList{"1"} << "1=120 2=120"
        << "";
    QTest::newRow("both BPMs set") << QStringList{"1:A:x::0:120", "2:A:x::1:95"} << QStringList{"1"} << "1=120 2=95"
                                   << "";
    QTest::newRow("both in iTunes") << QStringList{"1:A:x::1:0", "2:A:x::1:120"} << QStringList{} << "1=0 2=120"
                                    << "";
    QTest::newRow("neither in iTunes") << QStringList{"1:A:x::0:0", "2:A:x::0:120"} << QStringList{} << "1=0 2=120"
                                       << "";
    QTest::newRow("artist differs in case") << QStringList{"1:A:x::1:0", "2:A:X::0:120"} << QStringList{} << "1=0 2=120"
                                            << "";
    QTest::newRow("composer has a trailing blank")
        << QStringList{"1:A:x:c:1:0", "2:A:x:c :0:120"} << QStringList{} << "1=0 2=120"
        << "";
    QTest::newRow("only the IDs differ") << QStringList{"1:A:x:c:1:0", "2:A:x:c:0:120"} << QStringList{"2"}
                                         << "1=120 2=120"
                                         << "HMM\n";
    QTest::newRow("all six fields empty") << QStringList{"1::::1:0", "2::::0:120"} << QStringList{"2"} << "1=120 2=120"
                                          << "HMM\n";
    // With the order {"3", "1", "2"}, record 3 is the one not in iTunes and both iTunes records, 1
    // and 2, are scanned before it, so "HMM" is printed twice; records 1 and 2 each end with 3's
    // BPM of 120 and only 3 is dropped.
    const QList<QStringList> orders = {{"1", "2", "3"}, {"2", "1", "3"}, {"3", "1", "2"}};
    for (const QStringList &order : orders) {
        // The record not in iTunes takes key order[0], order[1] and so on.
        QStringList records = {order[0] + ":A:x::0:120", order[1] + ":A:x::1:0", order[2] + ":A:x::1:0"};
        const int hmm = order[0].toInt() - 1; // one per iTunes record scanned before it
        QTest::addRow("three records, not in iTunes under %s", qPrintable(order[0]))
            << records << QStringList{order[0]} << "1=120 2=120 3=120" << QString("HMM\n").repeated(hmm);
    }
    // Byte order: "-7" < "12" < "3"; the record scanned later is the current one.
    QTest::newRow("keys with a minus sign") << QStringList{"-7:A:x::0:100", "1:A:x::1:0", "12:B:x::0:120", "3:B:x::1:0"}
                                            << QStringList{"-7", "12"} << "-7=100 1=100 12=120 3=120"
                                            << "";
}

// Fills the library from the row, runs findDuplicates over its table map and compares the set of
// dropped keys, the BPMs left in the library and what was printed to the stream.
void TestItunesMerge::findsDuplicates()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, dropped);
    QFETCH(QString, bpms);
    QFETCH(QString, output);
    for (const QString &record : records)
        addRecord(record);
    std::ostringstream out;
    // Called with the kept key, the dropped record and whether the kept one takes the BPM; it
    // writes only when asked, so rows expecting Neither keep the library's BPMs. The BPM is read
    // before change, so the inner lambda holds a copy and does not read the dropped record during
    // the change.
    auto carryBpm = [](const std::string &kept, const DBelement &dropped, bool takesBpm) {
        const int bpm = dropped.bpm();
        if (takesBpm)
            SongStore::library().change(kept, [bpm](DBelement &record) { record.setBPM(bpm); });
    };
    const std::set<std::string> found = findDuplicates(SongStore::library().tableMap(), carryBpm, out);
    QStringList foundKeys;
    for (const std::string &key : found)
        foundKeys << QString::fromStdString(key);
    // found is a std::set<std::string>, ordered by bytes, so the expected keys are sorted the same
    // way, "-7" before "12", for QCOMPARE to match the lists element by element.
    std::sort(dropped.begin(), dropped.end(),
              [](const QString &a, const QString &b) { return a.toStdString() < b.toStdString(); });
    QCOMPARE(foundKeys, dropped);
    QCOMPARE(bpmsByKey(), bpms);
    QCOMPARE(QString::fromStdString(out.str()), output);
}

// Records "key:inItunes:iPhone:phoneID", all of one title; what each kept
// record's phone ID is after the merge ("key=phoneID", dropped ones left out).
void TestItunesMerge::carriesPhoneLinks_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("phoneIDs");
    QTest::newRow("a link goes to the kept record") << QStringList{"1:0:true:P", "2:1:false:"} << "2=P";
    // The dropped record is on the phone with no phone ID of its own, so the kept record's phone
    // ID becomes the dropped record's key, "1".
    QTest::newRow("a phone's own record becomes a link") << QStringList{"1:0:true:", "2:1:false:"} << "2=1";
    QTest::newRow("nothing to carry") << QStringList{"1:0:false:", "2:1:false:"} << "2=";
    QTest::newRow("the kept record keeps its own link") << QStringList{"1:0:true:P", "2:1:false:Q"} << "2=Q";
    QTest::newRow("the kept record is on the phone itself") << QStringList{"1:0:true:P", "2:1:true:"} << "2=";
    // Records 2 and 3 are both in iTunes and nothing is dropped between them; 1 is dropped, and
    // only 2, first in key order, takes its link P.
    QTest::newRow("one link, two records kept: only the first takes it")
        << QStringList{"1:0:true:P", "2:1:false:", "3:1:false:"} << "2=P 3=";
    // Both are in iTunes, so nothing is dropped and record 1 keeps its own link P.
    QTest::newRow("both kept: the link stays") << QStringList{"1:1:true:P", "2:1:false:"} << "1=P 2=";
}

void TestItunesMerge::carriesPhoneLinks()
{
    QFETCH(QStringList, records);
    QFETCH(QString, phoneIDs);
    // Every record gets the title "Same" and no artist or composer, so all of them match one
    // another; a phone ID is set only when the field is not empty, leaving it unset otherwise.
    for (const QString &description : records) {
        const QStringList part = description.split(QLatin1Char(':'));
        SongStore::library().update(part[0].toStdString(), [&part](DBelement &record) {
            record.setPersistentID(part[0]);
            record.setTitle(QStringLiteral("Same"));
            record.setItunes(part[1]);
            record.setIphone(part[2]);
            if (!part[3].isEmpty())
                record.setPhoneID(part[3]);
        });
    }
    std::ostringstream out;
    // Runs the whole merge on the shared library; what it prints is not checked here.
    mergeDuplicateSongs(SongStore::library(), out);
    QStringList kept;
    for (const auto &[key, record] : SongStore::library().tableMap())
        kept << QString::fromStdString(key) + QLatin1Char('=') + record.text(SongField::PhoneID);
    QCOMPARE(kept.join(QLatin1Char(' ')), phoneIDs);
}

void TestItunesMerge::mergeKeepsTheItunesRecordAndItsRow()
{
    Tagdesk window;
    window.show();
    // Library-only copies of two iTunes songs, one with a BPM, and a song of its own.
    for (const QString record : {"9:Song:Band::false:120", "8:Other:Band::false:0", "7:Alone:Band::false:99"}) {
        addRecord(record);
        // left(1) gives the key because each key in this test is one character.
        SongStore::library().setupRow(record.left(1).toStdString());
    }
    SongStore::library().change("9", [](DBelement &record) {
        record.setBpmAlternative(60);
        record.setPhoneID(QStringLiteral("31337"));
    });
    writeSongAndOtherInItunes();
    QSignalSpy done(&window, &Tagdesk::musicSourceImported);
    OutputCapture output;
    window.mergeEdit();
    // The import and the merge finish after mergeEdit returns, so the test waits up to ten seconds
    // for musicSourceImported.
    QVERIFY(done.wait(10000));
    QVERIFY(output.out().endsWith(QStringLiteral("Merge done\n")));
    // 9 and 8 are dropped for the iTunes records 10 and 11: 10 takes 9's BPM of 120 together with
    // its alternative 60 and phone ID, 11 keeps 0 since 8 had none, and 7 stays as it was.
    QCOMPARE(bpmsByKey(), QStringLiteral("10=120 11=0 7=99"));
    QCOMPARE(librarySong(QStringLiteral("10")).bpmAlternative(), 60);
    QCOMPARE(librarySong(QStringLiteral("10")).text(SongField::PhoneID), QStringLiteral("31337"));
    const LibraryModel *model = window.libraryModel;
    // The carried alternative shows as a "Maybe 60" tooltip on the BPM cell of 10's row.
    QCOMPARE(model->index(model->rowOf("10"), ColumnBpm).data(Qt::ToolTipRole).toString(), QStringLiteral("Maybe 60"));
    QVERIFY(!SongStore::library().inBulkChange());
    QCOMPARE(model->rowCount(), 3);
    QStringList titles;
    // Each row's title matches the record named by that row's persistent ID, so after records were
    // dropped and keys replaced no row points at the wrong song; the titles come out as Alone,
    // Other, Song.
    for (int row = 0; row < model->rowCount(); ++row) {
        QCOMPARE(cellText(model, row, ColumnTitle),
                 librarySong(cellText(model, row, ColumnPersistentID)).text(SongField::Title));
        titles << cellText(model, row, ColumnTitle);
    }
    QCOMPARE(titles, (QStringList{"Alone", "Other", "Song"}));
    QVERIFY(window.modified);
}

// The kept song takes a dropped duplicate's BPM together with its exact
// tempo, its confidence and its lock; a kept song whose BPM (none) is locked takes nothing.
// The import and the merge, as the command runs them, with no window.
void TestItunesMerge::mergeCarriesTheLockWithTheBpm()
{
    const LibraryModel model(SongStore::library());
    // Record 11 is already in iTunes with no BPM and is locked below; record 8 has 95.
    // section(..., 0, 0) takes the whole key, which left(1) would cut to "1" for "11".
    for (const QString record : {"9:Song:Band::false:0", "8:Other:Band::false:95", "11:Other:Band::true:0"}) {
        addRecord(record);
        SongStore::library().setupRow(record.section(QLatin1Char(':'), 0, 0).toStdString());
    }
    SongStore::library().change("9", [](DBelement &record) {
        // setLevels gives the exact tempo 120.6 and the alternative 60; the stored BPM comes to
        // 121, as the check after the merge shows.
        record.setLevels({120.6, 60});
        record.setLevelConfidence(0.55);
        record.setBpmLocked(true);
    });
    SongStore::library().change("11", [](DBelement &record) { record.setBpmLocked(true); });
    writeSongAndOtherInItunes();
    ItunesImportRun import(SongStore::library(), QStringLiteral("Merge"));
    QSignalSpy imported(&import, &ItunesImportRun::sourceImported);
    OutputCapture output;
    QVERIFY(import.start(itunesLibraryPath()));
    // start may already have sent sourceImported before returning, so the count is checked before
    // waiting.
    QVERIFY(imported.count() == 1 || imported.wait(10000));
    std::ostringstream out;
    mergeDuplicateSongs(SongStore::library(), out);
    // 9 is dropped for 10, which takes 121 along with the exact tempo, alternative, confidence and
    // lock. 8 is dropped for 11, but 11's BPM of none is locked, so it stays 0 and 8's 95 is not
    // carried.
    QCOMPARE(bpmsByKey(), QStringLiteral("10=121 11=0"));
    const DBelement &carried = librarySong(QStringLiteral("10"));
    QVERIFY(carried.bpmLocked());
    QCOMPARE(carried.bpmExact(), 120.6);
    QCOMPARE(carried.bpmAlternative(), 60);
    QCOMPARE(carried.levelConfidence(), 0.55);
    QVERIFY(librarySong(QStringLiteral("11")).bpmLocked());
    // The lock shows as a decoration on the BPM cell of 10's row.
    QVERIFY(model.index(model.rowOf("10"), ColumnBpm).data(Qt::DecorationRole).isValid());
}

void TestItunesMerge::cancelledSaveQuestionDoesNothing()
{
    Tagdesk window;
    // An unsaved change makes mergeEdit ask about saving first; the answerer picks Cancel.
    window.modified = true;
    writeItunesLibrary(itunesLibraryFile({itunesTrackDict({{"Persistent ID", "<string>01</string>"}})}));
    DialogAnswerer answers;
    answers.messageBox(QMessageBox::Cancel);
    window.mergeEdit();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].title, QStringLiteral("Merge"));
    QCOMPARE(answers.seen[0].text, QStringLiteral("Do you want to Save before doing a merge?"));
    // Cancelling starts no import and leaves the library empty.
    QVERIFY(!window.itunesImportRun->isRunning());
    QVERIFY((SongStore::library().size() == 0));
    // No merge is left waiting for the next import.
    OutputCapture output;
    // A later import on its own must not print "Merge done", which shows the cancelled merge left
    // nothing waiting on the import.
    QVERIFY(importFromItunes(window));
    QVERIFY(!output.out().contains(QStringLiteral("Merge done")));
}

void TestItunesMerge::failedImportBreaksTheConnection()
{
    Tagdesk window;
    DialogAnswerer answers;
    answers.messageBox(QMessageBox::Ok);
    // cleanup removed the iTunes library file, so mergeEdit has nothing to import and shows a
    // dialog; the window still ends up marked modified.
    window.mergeEdit();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].title, QStringLiteral("No music yet"));
    QVERIFY(window.modified);

    writeItunesLibrary(itunesLibraryFile({itunesTrackDict({{"Persistent ID", "<string>01</string>"}})}));
    OutputCapture output;
    // The import that follows must not run the earlier merge: no "Merge done" line may be printed.
    QVERIFY(importFromItunes(window));
    QVERIFY(!output.out().contains(QStringLiteral("Merge done")));
}

void TestItunesMerge::mergeDuringAnImportFollowsIt()
{
    Tagdesk window;
    writeItunesLibrary(itunesLibraryFile(
        {itunesTrackDict({{"Persistent ID", "<string>01</string>"}, {"Kind", "<string>MPEG audio file</string>"}})}));
    QSignalSpy done(&window, &Tagdesk::musicSourceImported);
    OutputCapture output;
    // Starts an import; both mergeEdit calls below come while it is running.
    window.from_iTunesSync();
    // Unsaved changes would bring up the save question, whose event loop
    // lets the import finish before the command goes on.
    window.modified = false;
    window.mergeEdit();
    window.modified = false;
    window.mergeEdit();
    // Both merge commands follow the one running import: after 50 more ms of event loop there is a
    // single musicSourceImported, a single "Merge done" line and one row for the one track.
    QVERIFY(done.wait(10000));
    QTest::qWait(50);
    QCOMPARE(done.count(), 1);
    QCOMPARE(output.out().count(QStringLiteral("Merge done\n")), 1);
    QCOMPARE(window.libraryModel->rowCount(), 1);
}

VELMORA_TEST_MAIN(TestItunesMerge)
#include "tst_itunesmerge.moc"
