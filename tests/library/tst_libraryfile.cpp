/*
 * Exercises the library file: saveLibraryFile writes the shared library as one TAGDESK root of
 * Element_Data elements whose attributes come in a fixed order, and LibraryFileLoad reads such a
 * file back into a SongStore, the first twenty elements inside start and the rest later through
 * the event loop. Tests compare written bytes exactly, write then read to check that stored values
 * come back, and feed hand-written elements with odd values to see what the reader keeps. Window
 * tests check what Tagdesk adds around a read or a write: the modified flag, window title,
 * lastFile setting, currentFileName, syncEnabled, enabled actions and messages. init resets
 * settings, those globals and the library and builds a fresh model before each test, so every row
 * added during the test reaches that model.
 */
#include "windowform.h"
#include "librarysongs.h"
#include "table/columns.h"
#include "library/globals.h"
#include "app/tagdesk.h"
#include "library/libraryfile.h"
#include "library/libraryfileload.h"
#include "table/librarymodel.h"
#include "dialoganswerer.h"
#include "library/dbelement.h"
#include "outputcapture.h"
#include "testenvironment.h"

#include <QSettings>
#include <initializer_list>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Opening is not checked: a missing or unreadable file gives an empty array, which then fails the
// comparison that uses it.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A QVERIFY failure here returns from this helper only, with the test already marked failed; the
// file is closed, and its bytes written out, when file goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The persistent ID is set to the same text as the key given to editSong, and the BPM is passed as
// text, such as "128" or "0".
void addSong(const QString &id, const QString &title, const QString &bpm)
{
    editSong(id, [&](DBelement &record) {
        record.setPersistentID(id);
        record.setTitle(title);
        record.setBPM(bpm);
    });
}

// Sets the songs' iTunes flag and clears their iPhone flag: a flag never set
// is written empty and read back false, and the file would not read back as
// it was written.
void setFlags(std::initializer_list<const char *> ids)
{
    for (const char *id : ids) {
        editSong(QString::fromLatin1(id), [](DBelement &song) {
            song.setItunes(QStringLiteral("1"));
            song.setIphone(QStringLiteral("0"));
        });
    }
}

} // namespace

// Each test gets a fresh model over the shared library from init; a window exists only in tests
// that call openWindow, and cleanup destroys the window before the model.
class TestLibraryFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The library's table, as the window would show it.
    std::unique_ptr<LibraryModel> model;
    // Only for what the window adds to a read or a write: its state, title,
    // settings, commands and messages.
    std::unique_ptr<Tagdesk> window;

    // Files go in a temporary directory that lasts as long as this test object, so names such as
    // lib.tgd never touch files outside it.
    QString path(const QString &name) const { return dir.filePath(name); }

    // The fixed title lets tests check that it becomes "VelmoraSync  (file name)", with two
    // spaces, after a save or a load, and stays as is after a failure.
    void openWindow()
    {
        window = std::make_unique<Tagdesk>();
        window->setWindowTitle(QStringLiteral("VelmoraSync"));
    }

    // Writes without the window, so no modified flag, title or setting changes; returns whether
    // saveLibraryFile succeeded.
    bool write(const QString &fileName) { return saveLibraryFile(SongStore::library(), fileName); }

    // Reads a library file to its end into the library.
    void load(const QString &fileName)
    {
        LibraryFileLoad read(SongStore::library());
        QSignalSpy done(&read, &LibraryFileLoad::finished);
        // start may read a short file to its end before returning, and finished has then already
        // been sent; waiting only while loadingFile is true keeps such a read from timing out the
        // wait.
        QVERIFY(read.start(fileName));
        if (read.loadingFile())
            QVERIFY(done.wait(10000));
    }

    // Reads a hand-written library file of the given elements.
    void loadElements(const QByteArray &elements)
    {
        // The root carries the same version attribute a write produces, and the elements follow
        // with no line breaks, which the reader accepts as well.
        writeFile(path("hand.tgd"), "<TAGDESK version=\"100\">" + elements + "</TAGDESK>");
        load(path("hand.tgd"));
    }

private slots:
    // currentFileName and syncEnabled are globals that a window load or save changes, and
    // QSettings holds lastFile, so all three are reset for the checks that compare them; the model
    // is made after the library is cleared, so it starts with no rows.
    void init()
    {
        QSettings().clear();
        currentFileName.clear();
        syncEnabled = false;
        SongStore::library().clear();
        model = std::make_unique<LibraryModel>(SongStore::library());
    }
    void cleanup()
    {
        window.reset();
        model.reset();
    }

    // Text with XML's special characters, quotes, tabs, newlines and non-Latin letters must come
    // back unchanged, so the writer must escape attribute values, white space included, that an
    // XML reader would otherwise alter.
    void roundTripKeepsEveryStoredField()
    {
        addSong(QStringLiteral("-5"), QStringLiteral("Ærø & <Ünïcødé> \"q\" 'a' 日本"), QStringLiteral("128"));
        editSong(QStringLiteral("-5"), [](DBelement &song) {
            song.setArtist(QStringLiteral("Artist\twith tab"));
            song.setAlbumTitle(QStringLiteral("Line\nbreak"));
            song.setGenre(QStringLiteral("Genre"));
            song.setAlbumArtist(QStringLiteral("Album Artist"));
            song.setComposer(QStringLiteral("Composer"));
            song.setItunes(QStringLiteral("1"));
            // The flags are given as "1" and "false" and read back as "true" and "false": a flag
            // is kept as yes or no, not as the text it was given.
            song.setIphone(QStringLiteral("false"));
            song.setLocation(QStringLiteral("/music/new\nline & <x> \"q\"\t.mp3"));
            // The phone ID is compared as text, so all its digits and the sign must survive the
            // write and the read.
            song.setPhoneID(QStringLiteral("-4611686018427387904"));
            song.deviceBPM = 99;
        });
        addSong(QStringLiteral("77"), QStringLiteral("Plain"), QStringLiteral("0"));
        QVERIFY(write(path("lib.tgd")));

        load(path("lib.tgd"));
        QCOMPARE(SongStore::library().size(), size_t(2));
        const DBelement &back = librarySong(QStringLiteral("-5"));
        QCOMPARE(back.text(SongField::Title), QStringLiteral("Ærø & <Ünïcødé> \"q\" 'a' 日本"));
        QCOMPARE(back.text(SongField::Artist), QStringLiteral("Artist\twith tab"));
        QCOMPARE(back.text(SongField::AlbumTitle), QStringLiteral("Line\nbreak"));
        QCOMPARE(back.text(SongField::Composer), QStringLiteral("Composer"));
        QCOMPARE(back.bpm(), 128);
        QCOMPARE(back.text(SongField::Itunes), QStringLiteral("true"));
        QCOMPARE(back.text(SongField::Iphone), QStringLiteral("false"));
        // The file's location comes back as it was, white space included.
        QCOMPARE(back.text(SongField::Location), QStringLiteral("/music/new\nline & <x> \"q\"\t.mp3"));
        QVERIFY(librarySong(QStringLiteral("77")).text(SongField::Location).isEmpty());
        QCOMPARE(back.text(SongField::PhoneID), QStringLiteral("-4611686018427387904"));
        // A song without a phone ID gets no attribute at all, not an empty one, so it reads back
        // as unset.
        QVERIFY(!librarySong(QStringLiteral("77")).isSet(SongField::PhoneID));
        // Not stored: what only the phone knows.
        QCOMPARE(back.deviceBPM, 0);
        // The load reaches the model made in init too: both read songs appear as rows.
        QCOMPARE(model->rowCount(), 2);
    }

    // Keys "b" and then "A" are added, yet "A" is written first: songs go out in byte order of
    // their keys, where 'A' sorts before 'b'. Writing twice gives the same bytes, no XML
    // declaration is written, and each song here carries the ten attributes from persistentID to
    // iPhone, with flags never set written as empty values.
    void writtenFileIsDeterministicInKeyAndAttributeOrder()
    {
        addSong(QStringLiteral("b"), QStringLiteral("Second"), QStringLiteral("120"));
        addSong(QStringLiteral("A"), QStringLiteral("First"), QStringLiteral("95"));
        QVERIFY(write(path("one.tgd")));
        QVERIFY(write(path("two.tgd")));
        const QByteArray bytes = readFile(path("one.tgd"));
        QCOMPARE(readFile(path("two.tgd")), bytes);
        QVERIFY(!bytes.startsWith("<?xml"));
        QCOMPARE(
            bytes,
            QByteArray("<TAGDESK version=\"100\">\n"
                       " <Element_Data persistentID=\"A\" title=\"First\" bpm=\"95\" artist=\"\" albumTitle=\"\" "
                       "genre=\"\" albumArtist=\"\" composer=\"\" iTunes=\"\" iPhone=\"\"/>\n"
                       " <Element_Data persistentID=\"b\" title=\"Second\" bpm=\"120\" artist=\"\" albumTitle=\"\" "
                       "genre=\"\" albumArtist=\"\" composer=\"\" iTunes=\"\" iPhone=\"\"/>\n"
                       "</TAGDESK>\n"));

        // A location follows the ten attributes that every reader knows.
        editSong(QStringLiteral("A"), [](DBelement &song) { song.setLocation(QStringLiteral("/m/a.flac")); });
        QVERIFY(write(path("three.tgd")));
        QVERIFY(
            readFile(path("three.tgd")).contains("composer=\"\" iTunes=\"\" iPhone=\"\" location=\"/m/a.flac\"/>\n"));
        // And the phone's ID of a linked song follows the location.
        editSong(QStringLiteral("A"), [](DBelement &song) { song.setPhoneID(QStringLiteral("9001")); });
        QVERIFY(write(path("four.tgd")));
        QVERIFY(readFile(path("four.tgd")).contains("iPhone=\"\" location=\"/m/a.flac\" phoneID=\"9001\"/>\n"));
    }

    // A file from before locations were kept reads as it always did; a later
    // element of the same song without one leaves the location alone.
    void locationIsReadOnlyWhenPresent()
    {
        writeFile(path("old.tgd"),
                  "<TAGDESK version=\"100\">\n"
                  " <Element_Data persistentID=\"1\" title=\"Old\" bpm=\"90\"/>\n"
                  " <Element_Data persistentID=\"2\" title=\"New\" location=\"/m/b.mp3\"/>\n"
                  " <Element_Data persistentID=\"2\" title=\"Again\"/>\n"
                  "</TAGDESK>\n");
        load(path("old.tgd"));
        QVERIFY(librarySong(QStringLiteral("1")).text(SongField::Location).isEmpty());
        QCOMPARE(librarySong(QStringLiteral("1")).bpm(), 90);
        QCOMPARE(librarySong(QStringLiteral("2")).text(SongField::Title), QStringLiteral("Again"));
        QCOMPARE(librarySong(QStringLiteral("2")).text(SongField::Location), QStringLiteral("/m/b.mp3"));
    }

    // Only a song with an Alternative carries the attribute, after the
    // others, so a library without any is written as before.
    void alternativeIsWrittenAfterTheOtherAttributesAndReadBack()
    {
        // setFlags makes the iTunes and iPhone flags read back exactly as written, which the final
        // byte comparison of the two writes needs.
        addSong(QStringLiteral("1"), QStringLiteral("Unsure"), QStringLiteral("63"));
        addSong(QStringLiteral("2"), QStringLiteral("Sure"), QStringLiteral("120"));
        setFlags({"1", "2"});
        editSong(QStringLiteral("1"), [](DBelement &song) { song.setBpmAlternative(127); });
        QVERIFY(write(path("alt.tgd")));
        QCOMPARE(
            readFile(path("alt.tgd")),
            QByteArray(
                "<TAGDESK version=\"100\">\n"
                " <Element_Data persistentID=\"1\" title=\"Unsure\" bpm=\"63\" artist=\"\" albumTitle=\"\" "
                "genre=\"\" albumArtist=\"\" composer=\"\" iTunes=\"true\" iPhone=\"false\" bpmAlternative=\"127\"/>\n"
                " <Element_Data persistentID=\"2\" title=\"Sure\" bpm=\"120\" artist=\"\" albumTitle=\"\" "
                "genre=\"\" albumArtist=\"\" composer=\"\" iTunes=\"true\" iPhone=\"false\"/>\n"
                "</TAGDESK>\n"));

        load(path("alt.tgd"));
        const DBelement &unsure = librarySong(QStringLiteral("1"));
        QCOMPARE(unsure.bpm(), 63);
        QCOMPARE(unsure.bpmAlternative(), 127);
        // The alternative shows as a "Maybe 127" tooltip on the BPM cell of the read song's row.
        const int row = model->rowOf(libraryKey(QStringLiteral("1")));
        QCOMPARE(model->index(row, ColumnBpm).data(Qt::ToolTipRole).toString(), QStringLiteral("Maybe 127"));
        QCOMPARE(librarySong(QStringLiteral("2")).bpmAlternative(), 0);
        QVERIFY(write(path("again.tgd")));
        // Reading and writing again gives the first file's bytes, with song 2 still lacking the
        // attribute.
        QCOMPARE(readFile(path("again.tgd")), readFile(path("alt.tgd")));
    }

    // Files from before the Alternative, and hand-edited values, read
    // without one; a later element for the same song replaces it.
    void alternativeAttributeIsRead_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<int>("alternative");
        // An alternative is kept as a whole number within a range: 180.7 becomes 180, while "x"
        // and 360 give none, 0; 180 itself is kept in the last row's first element.
        QTest::newRow("older file") << QByteArray("<Element_Data persistentID=\"1\" bpm=\"90\"/>") << 0;
        QTest::newRow("fraction truncated")
            << QByteArray("<Element_Data persistentID=\"1\" bpm=\"90\" bpmAlternative=\"180.7\"/>") << 180;
        QTest::newRow("garbage") << QByteArray("<Element_Data persistentID=\"1\" bpm=\"90\" bpmAlternative=\"x\"/>")
                                 << 0;
        QTest::newRow("out of range") << QByteArray(
            "<Element_Data persistentID=\"1\" bpm=\"90\" bpmAlternative=\"360\"/>")
                                      << 0;
        // Unlike the location, an alternative is replaced by a later element even when that
        // element has none, so the 180 is lost.
        QTest::newRow("later element without one")
            << QByteArray("<Element_Data persistentID=\"1\" bpm=\"90\" bpmAlternative=\"180\"/>"
                          "<Element_Data persistentID=\"1\" bpm=\"90\"/>")
            << 0;
    }
    void alternativeAttributeIsRead()
    {
        QFETCH(QByteArray, elements);
        QFETCH(int, alternative);
        loadElements(elements);
        const DBelement &read = librarySong(QStringLiteral("1"));
        QCOMPARE(read.bpm(), 90);
        QCOMPARE(read.bpmAlternative(), alternative);
        // Only a song with an alternative has a tooltip on its BPM cell; each row here reads one
        // song, in row 0.
        QCOMPARE(model->index(0, ColumnBpm).data(Qt::ToolTipRole).isValid(), alternative != 0);
    }

    // The lock and the exact tempo come last, each only on a song that has
    // one, and read back as written.
    void lockAndExactTempoAreWrittenLastAndReadBack()
    {
        // Four songs cover a lock alone, an exact tempo alone, every optional attribute at once,
        // and none, so the attribute order is checked case by case.
        addSong(QStringLiteral("1"), QStringLiteral("Locked"), QStringLiteral("120"));
        addSong(QStringLiteral("2"), QStringLiteral("Halved"), QStringLiteral("0"));
        addSong(QStringLiteral("3"), QStringLiteral("Everything"), QStringLiteral("0"));
        addSong(QStringLiteral("4"), QStringLiteral("Plain"), QStringLiteral("95"));
        setFlags({"1", "2", "3", "4"});
        editSong(QStringLiteral("1"), [](DBelement &song) { song.setBpmLocked(true); });
        // Song 2 was added with BPM 0; setting the exact tempo 67.5 also gives it the stored BPM
        // 68, as the written file shows.
        editSong(QStringLiteral("2"), [](DBelement &song) { song.setBpmExact(67.5); });
        editSong(QStringLiteral("3"), [](DBelement &song) {
            // setLevels sets the exact tempo and the alternative together: 200/3 is written as
            // bpmExact 66.66666666666667 with a stored BPM of 67, and 100 as bpmAlternative.
            song.setLevels({200. / 3, 100});
            song.setBpmLocked(true);
            song.setLocation(QStringLiteral("/m/e.mp3"));
            song.setPhoneID(QStringLiteral("77"));
        });
        QVERIFY(write(path("lock.tgd")));
        const QByteArray written = readFile(path("lock.tgd"));
        const QByteArray others = "artist=\"\" albumTitle=\"\" genre=\"\" albumArtist=\"\" composer=\"\" "
                                  "iTunes=\"true\" iPhone=\"false\"";
        // After the ten attributes every song has, the order is bpmAlternative, location, phoneID,
        // bpmLocked, bpmExact, each only when set; song 4 has none and its element ends after
        // iPhone.
        QCOMPARE(written,
                 "<TAGDESK version=\"100\">\n"
                 " <Element_Data persistentID=\"1\" title=\"Locked\" bpm=\"120\" "
                     + others
                     + " bpmLocked=\"true\"/>\n"
                       " <Element_Data persistentID=\"2\" title=\"Halved\" bpm=\"68\" "
                     + others
                     + " bpmExact=\"67.5\"/>\n"
                       " <Element_Data persistentID=\"3\" title=\"Everything\" bpm=\"67\" "
                     + others
                     + " bpmAlternative=\"100\" location=\"/m/e.mp3\" phoneID=\"77\" bpmLocked=\"true\" "
                       "bpmExact=\"66.66666666666667\"/>\n"
                       " <Element_Data persistentID=\"4\" title=\"Plain\" bpm=\"95\" "
                     + others + "/>\n</TAGDESK>\n");

        load(path("lock.tgd"));
        QVERIFY(librarySong(QStringLiteral("1")).bpmLocked());
        // Song 1 has no bpmExact attribute, so its exact tempo reads back as its BPM, 120.
        QCOMPARE(librarySong(QStringLiteral("1")).bpmExact(), 120.);
        QVERIFY(!librarySong(QStringLiteral("2")).bpmLocked());
        QCOMPARE(librarySong(QStringLiteral("2")).bpmExact(), 67.5);
        QCOMPARE(librarySong(QStringLiteral("2")).bpm(), 68);
        QVERIFY(librarySong(QStringLiteral("3")).bpmLocked());
        QCOMPARE(librarySong(QStringLiteral("3")).bpmExact(), 200. / 3);
        QVERIFY(!librarySong(QStringLiteral("4")).bpmLocked());
        // A second write after the read must reproduce the bytes, so nothing read is lost or
        // reordered.
        QVERIFY(write(path("again.tgd")));
        QCOMPARE(readFile(path("again.tgd")), written);
    }

    // A file written before the lock and the exact tempo reads as before and
    // is written back byte for byte.
    void fileWithoutLocksIsWrittenBackAsItWas()
    {
        // Song -12 has an alternative, a location and a phone ID but no lock or exact tempo;
        // "&amp;" must be read as "&" and escaped the same way on the way out.
        const QByteArray old = "<TAGDESK version=\"100\">\n"
                               " <Element_Data persistentID=\"-12\" title=\"A &amp; B\" bpm=\"128\" artist=\"X\" "
                               "albumTitle=\"Y\" genre=\"Z\" albumArtist=\"\" composer=\"C\" iTunes=\"true\" "
                               "iPhone=\"false\" bpmAlternative=\"64\" location=\"/m/a.mp3\" phoneID=\"5\"/>\n"
                               " <Element_Data persistentID=\"7\" title=\"None\" bpm=\"0\" artist=\"\" "
                               "albumTitle=\"\" genre=\"\" albumArtist=\"\" composer=\"\" iTunes=\"false\" "
                               "iPhone=\"false\"/>\n"
                               "</TAGDESK>\n";
        writeFile(path("old.tgd"), old);
        load(path("old.tgd"));
        QCOMPARE(librarySong(QStringLiteral("-12")).bpm(), 128);
        // With no bpmExact attribute the exact tempo equals the BPM, 128, and it is not written
        // back, which keeps the bytes the same.
        QCOMPARE(librarySong(QStringLiteral("-12")).bpmExact(), 128.);
        QVERIFY(!librarySong(QStringLiteral("-12")).bpmLocked());
        QVERIFY(!librarySong(QStringLiteral("7")).bpmLocked());
        QVERIFY(write(path("new.tgd")));
        QCOMPARE(readFile(path("new.tgd")), old);
    }

    // Hand-edited values: an exact tempo counts only when it comes to the
    // stored BPM; a later element of the same song replaces both.
    void lockAndExactAttributesAreRead_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<int>("bpm");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<double>("exact");
        // bpmLocked counts as locked for "true" and "1" but not for "no"; a lock stands even with
        // an empty BPM, which reads as 0.
        QTest::newRow("locked") << QByteArray("<Element_Data persistentID=\"1\" bpm=\"90\" bpmLocked=\"true\"/>") << 90
                                << true << 90.;
        QTest::newRow("locked by 1") << QByteArray("<Element_Data persistentID=\"1\" bpm=\"90\" bpmLocked=\"1\"/>")
                                     << 90 << true << 90.;
        QTest::newRow("not locked") << QByteArray("<Element_Data persistentID=\"1\" bpm=\"90\" bpmLocked=\"no\"/>")
                                    << 90 << false << 90.;
        QTest::newRow("locked without a BPM")
            << QByteArray("<Element_Data persistentID=\"1\" bpm=\"\" bpmLocked=\"true\"/>") << 0 << true << 0.;
        // An exact tempo is kept when it comes to the stored BPM, as 127.5 comes to 128. 90.5 does
        // not come to 120, so the exact tempo falls back to the BPM; with BPM 0 it is 0.
        QTest::newRow("exact") << QByteArray("<Element_Data persistentID=\"1\" bpm=\"128\" bpmExact=\"127.5\"/>") << 128
                               << false << 127.5;
        QTest::newRow("exact of another BPM")
            << QByteArray("<Element_Data persistentID=\"1\" bpm=\"120\" bpmExact=\"90.5\"/>") << 120 << false << 120.;
        QTest::newRow("exact without a BPM")
            << QByteArray("<Element_Data persistentID=\"1\" bpm=\"0\" bpmExact=\"90.5\"/>") << 0 << false << 0.;
        // Text that is no number, and "nan", also leave the exact tempo at the BPM, 90.
        QTest::newRow("exact garbage") << QByteArray("<Element_Data persistentID=\"1\" bpm=\"90\" bpmExact=\"x\"/>")
                                       << 90 << false << 90.;
        QTest::newRow("exact not a number")
            << QByteArray("<Element_Data persistentID=\"1\" bpm=\"90\" bpmExact=\"nan\"/>") << 90 << false << 90.;
        // The second element has neither attribute, so the lock is cleared and the exact tempo
        // goes back to the BPM, 128; unlike the location, these are not kept from an earlier
        // element.
        QTest::newRow("later element without them")
            << QByteArray("<Element_Data persistentID=\"1\" bpm=\"128\" bpmLocked=\"true\" bpmExact=\"127.5\"/>"
                          "<Element_Data persistentID=\"1\" bpm=\"128\"/>")
            << 128 << false << 128.;
    }
    void lockAndExactAttributesAreRead()
    {
        QFETCH(QByteArray, elements);
        QFETCH(int, bpm);
        QFETCH(bool, locked);
        QFETCH(double, exact);
        loadElements(elements);
        const DBelement &read = librarySong(QStringLiteral("1"));
        QCOMPARE(read.bpm(), bpm);
        QCOMPARE(read.bpmLocked(), locked);
        QCOMPARE(read.bpmExact(), exact);
    }

    // The length, the first beat and then the confidence go after every
    // other attribute, and only where the song has them; the file reads back
    // to the same bytes.
    void lengthFirstBeatAndConfidenceAreWrittenLastAndReadBack()
    {
        // Song 1 gets an exact tempo, a confidence, a length and a first beat and song 2 none, so
        // each of those attributes must appear exactly once, on song 1.
        addSong(QStringLiteral("1"), QStringLiteral("Timed"), QStringLiteral("128"));
        addSong(QStringLiteral("2"), QStringLiteral("Untimed"), QStringLiteral("90"));
        setFlags({"1", "2"});
        editSong(QStringLiteral("1"), [](DBelement &song) {
            song.setBpmExact(127.5);
            song.setLevelConfidence(0.62);
            song.setLengthSeconds(245);
            song.setFirstBeatSeconds(0.512);
        });
        QVERIFY(write(path("length.tgd")));
        const QByteArray written = readFile(path("length.tgd"));
        // QVERIFY2 prints the whole file on failure; the expected text pins the order bpmExact,
        // length, firstBeat, confidence and that song 2's element follows right after.
        QVERIFY2(written.contains(" bpmExact=\"127.5\" length=\"245\" firstBeat=\"0.512\" confidence=\"0.62\"/>\n"
                                  " <Element_Data persistentID=\"2\""),
                 written.constData());
        QCOMPARE(written.count("length="), 1);
        QCOMPARE(written.count("firstBeat="), 1);
        QCOMPARE(written.count("confidence="), 1);
        load(path("length.tgd"));
        QCOMPARE(librarySong(QStringLiteral("1")).lengthSeconds(), 245);
        QCOMPARE(librarySong(QStringLiteral("1")).firstBeatSeconds(), 0.512);
        QCOMPARE(librarySong(QStringLiteral("1")).levelConfidence(), 0.62);
        QVERIFY(!librarySong(QStringLiteral("2")).isSet(SongField::Length));
        // A song without a first beat or a confidence reports a negative value, -1 in the tables
        // below, for none; an unset length reads as 0.
        QVERIFY(librarySong(QStringLiteral("2")).firstBeatSeconds() < 0);
        QVERIFY(librarySong(QStringLiteral("2")).levelConfidence() < 0);
        QVERIFY(write(path("again.tgd")));
        QCOMPARE(readFile(path("again.tgd")), written);
    }

    // A hand-edited first beat that is no time from 0 up to a day is none.
    void firstBeatAttributeIsRead_data()
    {
        QTest::addColumn<QByteArray>("value"); // empty: no attribute
        QTest::addColumn<double>("seconds"); // -1: none
        QTest::newRow("seconds") << QByteArray("0.512") << 0.512;
        QTest::newRow("the very start") << QByteArray("0") << 0.;
        QTest::newRow("absent") << QByteArray() << -1.;
        // A first beat must be a number from 0 up to a day; negative, non-numeric, infinite and
        // 1e9-second values all read as none, -1.
        QTest::newRow("negative") << QByteArray("-0.5") << -1.;
        QTest::newRow("garbage") << QByteArray("soon") << -1.;
        QTest::newRow("not a number") << QByteArray("nan") << -1.;
        QTest::newRow("infinite") << QByteArray("inf") << -1.;
        QTest::newRow("beyond a day") << QByteArray("1e9") << -1.;
    }
    void firstBeatAttributeIsRead()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, seconds);
        // An empty value in the table leaves the attribute out altogether rather than writing
        // firstBeat="".
        const QByteArray attribute = value.isEmpty() ? QByteArray() : " firstBeat=\"" + value + "\"";
        loadElements("<Element_Data persistentID=\"1\" bpm=\"120\"" + attribute + "/>");
        QCOMPARE(librarySong(QStringLiteral("1")).firstBeatSeconds(), seconds);
    }

    // A hand-edited confidence that is no chance from 0 to 1 is none, and so
    // is one beside no BPM: it belongs to the BPM.
    void confidenceAttributeIsRead_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<double>("confidence"); // -1: none
        QTest::newRow("hundredths") << QByteArray("bpm=\"120\" confidence=\"0.62\"") << 0.62;
        QTest::newRow("certain") << QByteArray("bpm=\"120\" confidence=\"1\"") << 1.;
        QTest::newRow("none at all") << QByteArray("bpm=\"120\" confidence=\"0\"") << 0.;
        // A confidence is rounded to hundredths, so 0.626 reads as 0.63; 0 and 1 themselves are
        // kept.
        QTest::newRow("to the nearest hundredth") << QByteArray("bpm=\"120\" confidence=\"0.626\"") << 0.63;
        QTest::newRow("absent") << QByteArray("bpm=\"120\"") << -1.;
        QTest::newRow("above 1") << QByteArray("bpm=\"120\" confidence=\"1.5\"") << -1.;
        QTest::newRow("negative") << QByteArray("bpm=\"120\" confidence=\"-0.1\"") << -1.;
        QTest::newRow("not a number") << QByteArray("bpm=\"120\" confidence=\"nan\"") << -1.;
        QTest::newRow("garbage") << QByteArray("bpm=\"120\" confidence=\"sure\"") << -1.;
        // A confidence goes with a BPM: beside BPM 0, or beside 250, outside the 50-200 range, it
        // is dropped.
        QTest::newRow("without a BPM") << QByteArray("bpm=\"0\" confidence=\"0.5\"") << -1.;
        QTest::newRow("beside a BPM out of range") << QByteArray("bpm=\"250\" confidence=\"0.5\"") << -1.;
    }
    void confidenceAttributeIsRead()
    {
        QFETCH(QByteArray, element);
        QFETCH(double, confidence);
        // Captures what the read prints, so nothing from these rows reaches the test log.
        OutputCapture output;
        loadElements("<Element_Data persistentID=\"1\" " + element + "/>");
        const DBelement &read = librarySong(QStringLiteral("1"));
        QCOMPARE(read.levelConfidence(), confidence);
        // isSet agrees with a non-negative value, so -1 here always means unset.
        QCOMPARE(read.isSet(SongField::Confidence), confidence >= 0);
    }

    // A hand-edited length that is no positive whole number of seconds is
    // none; a later element without one keeps the earlier one, as the
    // location does.
    void lengthAttributeIsRead_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<int>("seconds");
        QTest::newRow("seconds") << QByteArray("<Element_Data persistentID=\"1\" length=\"245\"/>") << 245;
        QTest::newRow("absent") << QByteArray("<Element_Data persistentID=\"1\"/>") << 0;
        QTest::newRow("zero") << QByteArray("<Element_Data persistentID=\"1\" length=\"0\"/>") << 0;
        QTest::newRow("negative") << QByteArray("<Element_Data persistentID=\"1\" length=\"-4\"/>") << 0;
        // Only a positive whole number counts: "4:05" is not one, and 99999999999 does not fit an
        // int.
        QTest::newRow("garbage") << QByteArray("<Element_Data persistentID=\"1\" length=\"4:05\"/>") << 0;
        QTest::newRow("beyond an int") << QByteArray("<Element_Data persistentID=\"1\" length=\"99999999999\"/>") << 0;
        // A later element without a length keeps 61 from the first, as the location does and the
        // alternative does not.
        QTest::newRow("later element without it")
            << QByteArray("<Element_Data persistentID=\"1\" length=\"61\"/><Element_Data persistentID=\"1\"/>") << 61;
    }
    void lengthAttributeIsRead()
    {
        QFETCH(QByteArray, elements);
        QFETCH(int, seconds);
        loadElements(elements);
        const DBelement &read = librarySong(QStringLiteral("1"));
        QCOMPARE(read.lengthSeconds(), seconds);
        QCOMPARE(read.isSet(SongField::Length), seconds > 0);
    }

    // Writing an empty library gives a self-closed root. Loading it ends inside loadFile:
    // loadFileDone has been sent once by the time the call returns, nothing is still loading, and
    // syncEnabled is on.
    void emptyLibraryIsReadWithinLoadFile()
    {
        openWindow();
        QVERIFY(window->writeLibrary(path("empty.tgd")));
        QCOMPARE(readFile(path("empty.tgd")), QByteArray("<TAGDESK version=\"100\"/>\n"));
        QSignalSpy done(window.get(), &Tagdesk::loadFileDone);
        window->loadFile(path("empty.tgd"));
        QCOMPARE(done.count(), 1);
        QVERIFY(!window->fileLoad->loadingFile());
        QVERIFY(syncEnabled);
        QCOMPARE(window->libraryModel->rowCount(), 0);
    }

    // A successful window save clears the modified flag, stores the path as given under lastFile,
    // sets currentFileName to the absolute path and puts only the file name in the title.
    void successfulWriteUpdatesStateAndSettings()
    {
        openWindow();
        window->modified = true;
        QVERIFY(window->writeLibrary(path("state.tgd")));
        QVERIFY(!window->modified);
        QCOMPARE(QSettings().value("lastFile").toString(), path("state.tgd"));
        QCOMPARE(currentFileName, QFileInfo(path("state.tgd")).absoluteFilePath());
        QCOMPARE(window->windowTitle(), QStringLiteral("VelmoraSync  (state.tgd)"));
    }

    // A write into a missing directory fails and must leave every piece of window state as before,
    // and the existing last file untouched.
    void failedWriteChangesNothing()
    {
        openWindow();
        writeFile(path("keep.tgd"), "old contents");
        QSettings().setValue("lastFile", path("keep.tgd"));
        window->modified = true;
        OutputCapture output;
        DialogAnswerer answerer;
        answerer.messageBox(QMessageBox::Ok);
        QVERIFY(!window->writeLibrary(path("no/such/dir/lib.tgd")));
        QCOMPARE(output.out(), QStringLiteral("QVX could not open writetest.gip\n"));
        // The user is told, with the reason, not only a line on standard output.
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].title, QStringLiteral("Save"));
        // The message starts with the target path and contains the system's reason, here "No such
        // file or directory"; QVERIFY2 prints the text on failure.
        QVERIFY2(answerer.seen[0].text.startsWith(
                     QStringLiteral("The library could not be saved to \"%1\": ").arg(path("no/such/dir/lib.tgd")))
                     && answerer.seen[0].text.contains(QStringLiteral("No such file or directory")),
                 qPrintable(answerer.seen[0].text));
        QVERIFY(window->modified);
        QCOMPARE(window->windowTitle(), QStringLiteral("VelmoraSync"));
        QCOMPARE(QSettings().value("lastFile").toString(), path("keep.tgd"));
        QVERIFY(currentFileName.isEmpty());
        QCOMPARE(readFile(path("keep.tgd")), QByteArray("old contents"));
    }

    // A root named Library behind an XML declaration is still read. Only direct children named
    // exactly Element_Data become songs: the comment and the processing instruction each print
    // "QVX bug null element", other elements print "Unknown element:" with their name, and the
    // Element_Data nested in Other is not read.
    void handWrittenFileIsReadNodeByNode()
    {
        writeFile(path("hand.tgd"),
                  "<?xml version=\"1.0\"?>\n"
                  "<Library>\n"
                  " <!-- a comment -->\n"
                  " <Element_Data persistentID=\"7\" title=\"Old\" bpm=\"100\" iPhone=\"1\"/>\n"
                  " <Other attr=\"x\"><Element_Data persistentID=\"nested\"/></Other>\n"
                  " <element_data persistentID=\"case\"/>\n"
                  " <Element_Data persistentID=\"7\" title=\"New\" bpm=\"120\" iPhone=\"1\"/>\n"
                  " <Element_Data title=\"No ID\"/>\n"
                  " <?pi data?>\n"
                  "</Library>\n");
        OutputCapture output;
        load(path("hand.tgd"));
        QCOMPARE(output.out(),
                 QStringLiteral("QVX bug null element\n"
                                "Unknown element: Other\n"
                                "Unknown element: element_data\n"
                                "QVX bug null element\n"));
        // Song 7's two elements make one song, the later values winning, and the element without
        // persistentID makes the second, found under an empty ID.
        QCOMPARE(SongStore::library().size(), size_t(2));
        const DBelement &seven = librarySong(QStringLiteral("7"));
        QCOMPARE(seven.text(SongField::Title), QStringLiteral("New"));
        QCOMPARE(seven.bpm(), 120);
        // iPhone="1" reads back as "true"; an absent iTunes attribute reads as "false" and an
        // absent BPM as 0.
        QCOMPARE(seven.text(SongField::Iphone), QStringLiteral("true"));
        const DBelement &noId = librarySong(QString());
        QCOMPARE(noId.text(SongField::Title), QStringLiteral("No ID"));
        QCOMPARE(noId.bpm(), 0);
        QCOMPARE(noId.text(SongField::Itunes), QStringLiteral("false"));
        QCOMPARE(model->rowCount(), 2);
    }

    // Values read from a file are named once, after the read, not a question per song.
    void outOfRangeBpmIsResetWithWarningWhenShown()
    {
        openWindow();
        writeFile(path("range.tgd"),
                  "<TAGDESK version=\"100\"><Element_Data persistentID=\"1\" title=\"Wild\" bpm=\"250\"/>"
                  "<Element_Data persistentID=\"2\" title=\"Tame\" bpm=\"120\"/></TAGDESK>");
        DialogAnswerer answerer;
        answerer.messageBox(QMessageBox::Ok);
        OutputCapture output;
        QSignalSpy done(window.get(), &Tagdesk::loadFileDone);
        window->loadFile(path("range.tgd"));
        // The read may be over before loadFile returns, so the count is checked before waiting.
        QVERIFY(done.count() == 1 || done.wait(10000));
        // The warning comes after the read, so QTRY_COMPARE runs the event loop until the dialog
        // has been seen.
        QTRY_COMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].title, QStringLiteral("Out of range"));
        // One message names the number of songs, the file name without its directory, the 50-200
        // range and each song's title, and is printed too; song 1's BPM becomes 0 while song 2
        // keeps 120.
        QCOMPARE(answerer.seen[0].text,
                 QStringLiteral("1 song in \"range.tgd\" had a BPM outside 50-200, now none: Wild"));
        QCOMPARE(output.out(), answerer.seen[0].text + "\n");
        QCOMPARE(librarySong(QStringLiteral("1")).bpm(), 0);
        QCOMPARE(librarySong(QStringLiteral("2")).bpm(), 120);
    }

    // 45 elements give batches of 20, 20 and 5; lastFile first names another file, so the test
    // shows the load replaces it as soon as it starts.
    void largeFileIsReadInBatchesOfTwenty()
    {
        openWindow();
        QByteArray xml = "<TAGDESK version=\"100\">\n";
        for (int i = 0; i < 45; ++i)
            xml += " <Element_Data persistentID=\"" + QByteArray::number(1000 + i) + "\" title=\"Song "
                + QByteArray::number(i) + "\" bpm=\"120\"/>\n";
        xml += "</TAGDESK>\n";
        writeFile(path("batches.tgd"), xml);
        QSettings().setValue("lastFile", path("previous.tgd"));

        QSignalSpy done(window.get(), &Tagdesk::loadFileDone);
        window->loadFile(path("batches.tgd"));
        // The first batch runs inside loadFile; the rest once the event loop runs.
        QCOMPARE(window->libraryModel->rowCount(), 20);
        QVERIFY(window->fileLoad->loadingFile());
        // While the read goes on, sync is off, the library is in a bulk change, and opening,
        // saving and starting a new file are disabled while deleting stays enabled.
        QVERIFY(!syncEnabled);
        QVERIFY(SongStore::library().inBulkChange());
        QVERIFY(!windowForm(window).actionOpen_File->isEnabled());
        QVERIFY(!windowForm(window).actionSave_File->isEnabled());
        QVERIFY(!windowForm(window).actionNew_File->isEnabled());
        QVERIFY(windowForm(window).actionDelete->isEnabled());
        // The setting and the title already name the new file while it is still loading.
        QCOMPARE(QSettings().value("lastFile").toString(), path("batches.tgd"));
        QCOMPARE(window->windowTitle(), QStringLiteral("VelmoraSync  (batches.tgd)"));
        // A second read while one is under way is ignored.
        window->loadFile(path("batches.tgd"));
        QCOMPARE(window->libraryModel->rowCount(), 20);

        // Only the one read finishes: loadFileDone comes once, all 45 rows appear, and the
        // actions, sync and the bulk change are back to normal.
        QVERIFY(done.wait(10000));
        QCOMPARE(done.count(), 1);
        QCOMPARE(window->libraryModel->rowCount(), 45);
        QVERIFY(syncEnabled);
        QVERIFY(!window->fileLoad->loadingFile());
        QVERIFY(!SongStore::library().inBulkChange());
        QVERIFY(windowForm(window).actionOpen_File->isEnabled() && windowForm(window).actionSave_File->isEnabled()
                && windowForm(window).actionNew_File->isEnabled());
        // Row 0 holds "Song 0", first in the file and with the smallest key, 1000.
        QCOMPARE(cellText(window->libraryModel, 0, ColumnTitle), QStringLiteral("Song 0"));
    }

    // The missing file prints nothing; the other two print the XML parser's message with line and
    // column.
    void brokenFilesLeaveLibraryEmptyAndStateAlone_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("output");
        QTest::newRow("missing file") << QByteArray() << QString();
        QTest::newRow("not well-formed") << QByteArray("<TAGDESK>\n <Element_Data persistentID=\"1\">\n</TAGDESK>\n")
                                         << QStringLiteral(
                                                "DOMHandler problem: Opening and ending tag mismatch. Line,Col:3,10\n");
        QTest::newRow("empty file") << QByteArray("")
                                    << QStringLiteral("DOMHandler problem: Premature end of document. Line,Col:1,0\n");
    }
    void brokenFilesLeaveLibraryEmptyAndStateAlone()
    {
        openWindow();
        QFETCH(QByteArray, contents);
        QFETCH(QString, output);
        const QString fileName = path("broken.tgd");
        QFile::remove(fileName);
        // The file is written only for rows that expect output, so the missing-file row leaves no
        // file while the empty-file row writes zero bytes.
        if (!output.isEmpty())
            writeFile(fileName, contents);
        // A song with a row, a lastFile and a modified window exist beforehand, so the test shows
        // that a failed read still empties the library and its rows and clears the modified flag.
        addSong(QStringLiteral("1"), QStringLiteral("Before"), QStringLiteral("120"));
        SongStore::library().setupRow("1");
        QSettings().setValue("lastFile", path("previous.tgd"));
        window->modified = true;

        OutputCapture capture;
        QSignalSpy done(window.get(), &Tagdesk::loadFileDone);
        window->loadFile(fileName);
        QCOMPARE(capture.out(), output);
        QVERIFY((SongStore::library().size() == 0));
        QCOMPARE(window->libraryModel->rowCount(), 0);
        QVERIFY(!window->fileLoad->loadingFile());
        QVERIFY(!syncEnabled);
        QVERIFY(!window->modified);
        // The rest stays as before: the title, lastFile and currentFileName, and no loadFileDone
        // within 50 ms.
        QCOMPARE(window->windowTitle(), QStringLiteral("VelmoraSync"));
        QCOMPARE(QSettings().value("lastFile").toString(), path("previous.tgd"));
        QVERIFY(currentFileName.isEmpty());
        QVERIFY(!done.wait(50));
    }

    // The read itself works on a store of its own; the window only shows it.
    void loadNeedsNoWindow()
    {
        const size_t librarySongs = SongStore::library().size();
        QByteArray xml = "<TAGDESK version=\"100\">\n";
        // 30 elements, with song 25's BPM of 300 outside the 50-200 range, so the read reports it.
        for (int i = 0; i < 30; ++i)
            xml += " <Element_Data persistentID=\"" + QByteArray::number(i) + "\" title=\"Song " + QByteArray::number(i)
                + "\" bpm=\"" + (i == 25 ? "300" : "120") + "\"/>\n";
        xml += "</TAGDESK>\n";
        writeFile(path("own.tgd"), xml);
        writeFile(path("damaged.tgd"), "<TAGDESK>\n <Element_Data persistentID=\"1\">\n</TAGDESK>\n");

        SongStore store;
        LibraryFileLoad load(store);
        QSignalSpy finished(&load, &LibraryFileLoad::finished);
        QSignalSpy refused(&load, &LibraryFileLoad::refused);
        OutputCapture output;
        QVERIFY(load.start(path("own.tgd")));
        QVERIFY(load.loadingFile());
        // start reads the first 20 elements before returning; the other 10 come through the event
        // loop.
        QCOMPARE(store.size(), size_t(20));
        QVERIFY(finished.wait(10000));
        // finished carries the file name, the number of songs whose BPM was out of range, and
        // their titles.
        QCOMPARE(finished[0][0].toString(), path("own.tgd"));
        QCOMPARE(finished[0][1].toInt(), 1);
        QCOMPARE(finished[0][2].toStringList(), QStringList{QStringLiteral("Song 25")});
        QCOMPARE(store.size(), size_t(30));
        QVERIFY(!store.inBulkChange());
        // The shared library is left alone: the reader writes only to the store it was given.
        QCOMPARE(SongStore::library().size(), librarySongs);

        // A damaged file empties the store and says where it broke.
        QVERIFY(!load.start(path("damaged.tgd")));
        QCOMPARE(refused.count(), 1);
        // refused's second argument is the parser's message with line and column in this form.
        QCOMPARE(refused[0][1].toString(), QStringLiteral("Opening and ending tag mismatch. (line 3, column 10)"));
        QCOMPARE(store.size(), size_t(0));
        QVERIFY(!load.loadingFile());
        // A refused read does not send finished; the count is still the one from the first read.
        QCOMPARE(finished.count(), 1);
    }
};

VELMORA_TEST_MAIN(TestLibraryFile)
#include "tst_libraryfile.moc"
