/*
 * End-to-end test of tempo detection with the real pcmdump and beatfind tools from
 * VELMORA_RESOURCES. initTestCase must run first: it writes a 30-second click track at clickTempo,
 * encodes it to MP3 with ffmpeg into song, and points TMPDIR at a folder the tests can inspect.
 * One test imports the MP3 through a generated iTunes library XML. The other imports it from a
 * folder, saves the library and reopens it in a new window. Each test runs BeatFind, then checks
 * that the stored BPM equals clickTempo and that the temporary folder is left empty.
 */
#include "analysis/beatfindrun.h"
#include "windowform.h"
#include "librarysongs.h"
#include "library/dbelement.h"
#include "app/tagdesk.h"
#include "testenvironment.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>

namespace {

constexpr int clickTempo = 126;
// Used as the track's Persistent ID in the XML, and parsed again as base 16 to rebuild the library
// key the import gives the song.
const QString persistentHex = QStringLiteral("8C1D2E3F40516273");

// A mono 16-bit WAV file of short, decaying 2 kHz clicks at the given tempo.
bool writeClickTrack(const QString &path, int tempo, int seconds)
{
    constexpr int rate = 44100;
    const int samples = rate * seconds;
    // Samples between clicks: 44100 * 60 / 126 = 21000 exactly, so every beat starts on a whole
    // sample.
    const int beat = rate * 60 / tempo;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts the 36 header bytes after this field plus the data bytes, at 2 bytes
    // per mono 16-bit sample. For 30 s that is 1,323,000 samples and 2,646,000 data bytes.
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk fields are: chunk size 16, PCM format 1, one channel, sample rate, byte rate
    // (rate * 2), block align 2, and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const int t = i % beat;
        // Each click lasts rate / 50 = 882 samples (20 ms) and decays with a 120-sample time
        // constant. The rest of the beat is silent.
        const double click = t < rate / 50 ? std::exp(-t / 120.0) * std::sin(2 * M_PI * 2000 * t / rate) : 0.0;
        // Scaling by 26000 keeps the peak below the qint16 limit of 32767.
        out << qint16(std::lround(click * 26000));
    }
    // A failed write on the file shows up only in the stream status, so the status is checked
    // here.
    return out.status() == QDataStream::Ok;
}

bool writeItunesLibrary(const QString &location)
{
    // The XML goes under the home folder's Music/iTunes, where from_iTunesSync is expected to find
    // it. The folder test deletes this file again.
    const QString dir = QDir::homePath() + QStringLiteral("/Music/iTunes");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/iTunes Music Library.xml"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The location is escaped because it sits inside an XML string element.
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n<dict>\n"
                              "\t<key>Major Version</key><integer>1</integer>\n"
                              "\t<key>Tracks</key>\n\t<dict>\n"
                              "\t\t<key>2001</key>\n\t\t<dict>\n"
                              "\t\t\t<key>Track ID</key><integer>2001</integer>\n"
                              "\t\t\t<key>Name</key><string>Click Track</string>\n"
                              "\t\t\t<key>Artist</key><string>Metronome</string>\n"
                              "\t\t\t<key>Kind</key><string>MPEG audio file</string>\n"
                              "\t\t\t<key>Persistent ID</key><string>%1</string>\n"
                              "\t\t\t<key>Location</key><string>%2</string>\n"
                              "\t\t</dict>\n\t</dict>\n</dict>\n</plist>\n")
                   .arg(persistentHex, location.toHtmlEscaped())
                   .toUtf8());
    return true;
}

} // namespace

// The real pcmdump and beatfind on a real MP3 named by an iTunes library.
class TestBeatFindEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString resources = qEnvironmentVariable("VELMORA_RESOURCES");
        // A missing tool skips the whole test case, while a missing ffmpeg below makes it fail.
        for (const char *tool : {"pcmdump", "beatfind"}) {
            if (!QFileInfo(resources + QLatin1Char('/') + QLatin1String(tool)).isExecutable())
                QSKIP(qPrintable(QStringLiteral("%1 is not built in %2").arg(QLatin1String(tool), resources)));
        }
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(), "ffmpeg is not installed");
        QVERIFY(work.isValid());
        // pcmdump writes its WAV files here, where the test can count them.
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("tmp")));
        // pcmdump's temporary WAV files land in this folder, which each test checks is empty at
        // the end.
        qputenv("TMPDIR", QFile::encodeName(work.filePath(QStringLiteral("tmp"))));

        const QString wav = work.filePath(QStringLiteral("click.wav"));
        QVERIFY(writeClickTrack(wav, clickTempo, 30));
        song = work.filePath(QStringLiteral("click track.mp3"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-y", "-i", wav, "-codec:a", "libmp3lame", "-b:a", "192k", song});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QVERIFY2(ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0,
                 ffmpeg.readAllStandardError().constData());
        QFile::remove(wav);
    }

    void tempoOfAnImportedSong_data()
    {
        QTest::addColumn<QString>("location");
        const QString url = QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded);
        QTest::newRow("file:///") << url;
        QTest::newRow("file://localhost/") << QString(url).insert(int(qstrlen("file://")), QLatin1String("localhost"));
    }
    void tempoOfAnImportedSong()
    {
        QFETCH(QString, location);
        QVERIFY(writeItunesLibrary(location));
        Tagdesk window;
        window.haveWarned = true;
        const QString resources = qEnvironmentVariable("VELMORA_RESOURCES");
        QCOMPARE(QFileInfo(window.run->converterPath), QFileInfo(resources + QStringLiteral("/pcmdump")));
        QCOMPARE(QFileInfo(window.run->analyserPath), QFileInfo(resources + QStringLiteral("/beatfind")));

        QSignalSpy imported(&window, &Tagdesk::loadItunesDone);
        window.from_iTunesSync();
        // The count check covers a signal emitted before wait() starts listening.
        QVERIFY(imported.count() == 1 || imported.wait(20000));
        // The key is the persistent ID read as hexadecimal and written in decimal as a signed
        // 64-bit number.
        const std::string key = libraryKey(QString::number(qint64(persistentHex.toULongLong(nullptr, 16))));
        QVERIFY(SongStore::library().find(key));
        QCOMPARE(librarySong(QString::fromStdString(key)).text(SongField::Title), QStringLiteral("Click Track"));
        windowForm(window).tableWidget->selectRow(window.libraryModel->rowOf(key));

        window.BeatFind();
        // The wait is long because the real tools decode and analyse 30 seconds of audio.
        QVERIFY(QTest::qWaitFor([&] { return !window.run->isRunning(); }, 120000));
        QCOMPARE(librarySong(QString::fromStdString(key)).bpm(), clickTempo);
        QCOMPARE(windowForm(window).statusbar->currentMessage(), QStringLiteral("beatfind has completed"));
        // An empty folder shows the run deleted every WAV file pcmdump made.
        QCOMPARE(QDir(work.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A song from a music folder, its library saved and reopened in a new
    // window: BeatFind finds the file by its kept location, with no import.
    void tempoOfAFolderSongInAReopenedLibrary()
    {
        // Removing the XML keeps the earlier test's iTunes library out of this test.
        QFile::remove(QDir::homePath() + QStringLiteral("/Music/iTunes/iTunes Music Library.xml"));
        const QString library = work.filePath(QStringLiteral("folder.tgd"));
        {
            Tagdesk window;
            QSignalSpy imported(&window, &Tagdesk::folderImportDone);
            window.importMusicPaths({song});
            QVERIFY(imported.count() == 1 || imported.wait(20000));
            QCOMPARE(SongStore::library().size(), size_t(1));
            // A folder import takes the title from the file name, so it is lowercase, unlike the
            // iTunes title.
            QCOMPARE(SongStore::library().tableMap().begin()->second.text(SongField::Title),
                     QStringLiteral("click track"));
            // The inner scope destroys this window before the library is reopened in a fresh one.
            QVERIFY(window.writeLibrary(library));
        }
        Tagdesk window;
        window.haveWarned = true;
        QSignalSpy loaded(&window, &Tagdesk::loadFileDone);
        window.loadFile(library);
        QVERIFY(loaded.count() == 1 || loaded.wait(10000));
        const Song &read = *SongStore::library().tableMap().begin();
        QCOMPARE(QFileInfo(read.second.text(SongField::Location)), QFileInfo(song));
        windowForm(window).tableWidget->selectRow(window.libraryModel->rowOf(read.first));

        QSignalSpy imports(&window, &Tagdesk::musicSourceImported);
        window.BeatFind();
        QVERIFY(QTest::qWaitFor([&] { return !window.run->isRunning(); }, 120000));
        // No musicSourceImported signal shows that BeatFind used the stored location without
        // importing the song again.
        QCOMPARE(imports.count(), 0);
        QCOMPARE(SongStore::library().tableMap().begin()->second.bpm(), clickTempo);
        QCOMPARE(QDir(work.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

private:
    // The temporary folder and the MP3 inside it are deleted when the test object is destroyed.
    QTemporaryDir work;
    QString song;
};

VELMORA_TEST_MAIN(TestBeatFindEndToEnd)
#include "tst_beatfindendtoend.moc"
