/*
 * Checks, for each file name in one table, that its extension alone decides three answers that
 * must agree: whether audioFormatOf gives a format (the file is analysed), which AudioTagFormat
 * its tags have, and whether isSongFileName lets the folder import take it. The data slot adds one
 * row per case, and Qt Test runs the test slot once for each row.
 */
#include "folders/songfile.h"
#include "tags/audioformats.h"
#include "testenvironment.h"

#include <QFile>

// Lets QTest::addColumn and QFETCH hold AudioTagFormat values in the data table.
Q_DECLARE_METATYPE(AudioTagFormat)

// One table of audio formats: the folder import takes exactly the files
// whose BPM tag can be written, and every format is analysed.
class TestAudioFormats : public QObject
{
    Q_OBJECT

private slots:
    void namesAreToldByTheirExtension_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("analysed");
        // The tag format also decides the import: isSongFileName must be true exactly when this
        // column is not Unknown.
        QTest::addColumn<AudioTagFormat>("tags"); // Unknown: neither imported nor tagged
        QTest::newRow("MP3") << QByteArray("song.mp3") << true << AudioTagFormat::Mpeg;
        QTest::newRow("upper case") << QByteArray("SONG.MP3") << true << AudioTagFormat::Mpeg;
        QTest::newRow("audiobook") << QByteArray("book.m4b") << true << AudioTagFormat::Mp4;
        QTest::newRow("MP4") << QByteArray("song.Mp4") << true << AudioTagFormat::Mp4;
        QTest::newRow("AIFF-C") << QByteArray("song.aifc") << true << AudioTagFormat::Aiff;
        QTest::newRow("Ogg by its audio name") << QByteArray("song.oga") << true << AudioTagFormat::Ogg;
        // An analysed format that has no writable BPM tag, so the import leaves it out even though
        // audioFormatOf knows it.
        QTest::newRow("analysed only") << QByteArray("song.wv") << true << AudioTagFormat::Unknown;
        QTest::newRow("not audio") << QByteArray("cover.jpg") << false << AudioTagFormat::Unknown;
        // Only the text after the last dot counts, so a partial download of an MP3 is not audio.
        QTest::newRow("audio in the middle") << QByteArray("song.mp3.part") << false << AudioTagFormat::Unknown;
        // A name that is only a dot and an extension counts as having no extension.
        QTest::newRow("all extension") << QByteArray(".mp3") << false << AudioTagFormat::Unknown;
        QTest::newRow("no extension") << QByteArray("mp3") << false << AudioTagFormat::Unknown;
        // The dot before the slash belongs to a folder, and the last component has no extension.
        QTest::newRow("a folder's dot") << QByteArray("music.mp3/notes") << false << AudioTagFormat::Unknown;
        QTest::newRow("path") << QByteArray("/music/a.b/song.flac") << true << AudioTagFormat::Flac;
        // The raw bytes are not UTF-8, but the extension is still found on them.
        QTest::newRow("name not UTF-8") << QByteArray("caf\xe9.mp3") << true << AudioTagFormat::Mpeg;
    }
    void namesAreToldByTheirExtension()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, analysed);
        QFETCH(AudioTagFormat, tags);
        const AudioFormat *format = audioFormatOf(name);
        QCOMPARE(format != nullptr, analysed);
        // audioTagFormatOf takes a QString, so the byte name is decoded the way QFile decodes
        // local file names.
        QCOMPARE(audioTagFormatOf(QFile::decodeName(name)), tags);
        QCOMPARE(isSongFileName(name), tags != AudioTagFormat::Unknown);
    }
};

VELMORA_TEST_MAIN(TestAudioFormats)
#include "tst_audioformats.moc"
