/*
 * Builds iTunes library XML files for tests, writes them where the import looks under the home
 * directory, seeds the song store with records marked as in iTunes, and runs the import command.
 * itunesTrackDict makes one track dictionary, itunesLibraryFile wraps several of them into a plist
 * with numbered track keys, and writeItunesLibrary puts the result on disk. importFromItunes then
 * starts the import and waits for it to finish.
 */
#include "itunestestfiles.h"
#include "app/tagdesk.h"
#include "library/dbelement.h"
#include "library/songstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

QString itunesLibraryPath() { return QDir::homePath() + QStringLiteral("/Music/iTunes/iTunes Music Library.xml"); }

void writeItunesLibrary(const QByteArray &xml)
{
    // Creates the Music/iTunes folder first, because opening the file does not create missing
    // directories. A failed open writes nothing and reports nothing.
    QDir().mkpath(QFileInfo(itunesLibraryPath()).path());
    QFile file(itunesLibraryPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(xml);
}

QString testDataPath(const QString &name)
{
    // Resolved against the source tree named by the VELMORA_SOURCE environment variable, not
    // against the working directory.
    return qEnvironmentVariable("VELMORA_SOURCE") + QStringLiteral("/tests/data/itunes/") + name;
}

void installItunesLibrary(const QString &testDataFile)
{
    QFile file(testDataPath(testDataFile));
    // A data file that cannot be read leaves any existing library file as it was.
    if (file.open(QIODevice::ReadOnly))
        writeItunesLibrary(file.readAll());
}

QByteArray itunesTrackDict(const ItunesKeys &keys)
{
    QByteArray dict = "\t\t<dict>\n";
    for (const auto &[key, value] : keys)
        dict += "\t\t\t<key>" + key + "</key>" + value + "\n";
    return dict + "\t\t</dict>\n";
}

QByteArray itunesLibraryFile(const QList<QByteArray> &trackDicts)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n"
                     "\t<key>Major Version</key><integer>1</integer>\n"
                     "\t<key>Library Persistent ID</key><string>0C6442958291FA80</string>\n"
                     "\t<key>Tracks</key>\n\t<dict>\n";
    // Track keys start at 101 and rise by one for each dictionary, in the given order: three
    // dictionaries get 101, 102 and 103.
    int trackID = 100;
    for (const QByteArray &dict : trackDicts)
        xml += "\t\t<key>" + QByteArray::number(++trackID) + "</key>\n" + dict;
    return xml
        + "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n\t</array>\n"
          "\t<key>Music Folder</key><string>file:///Music/</string>\n</dict>\n</plist>\n";
}

void writeSongAndOtherInItunes()
{
    writeItunesLibrary(itunesLibraryFile({itunesTrackDict({{"Persistent ID", "<string>0A</string>"},
                                                           {"Name", "<string>Song</string>"},
                                                           {"Artist", "<string>Band</string>"},
                                                           {"Kind", "<string>AAC audio file</string>"}}),
                                          itunesTrackDict({{"Persistent ID", "<string>0B</string>"},
                                                           {"Name", "<string>Other</string>"},
                                                           {"Artist", "<string>Band</string>"},
                                                           {"Kind", "<string>AAC audio file</string>"}})}));
}

ItunesKeys itunesAudioTrack(const QByteArray &persistentID, const QByteArray &name)
{
    // The keys come out in the order listed: Name, Kind, then Persistent ID.
    return {{"Name", "<string>" + name + "</string>"},
            {"Kind", "<string>MPEG audio file</string>"},
            {"Persistent ID", "<string>" + persistentID + "</string>"}};
}

void addItunesRecord(SongStore &store, const std::string &key, const QString &title, int bpm)
{
    // update is handed an edit for the record under this key; setupRow afterwards makes it one of
    // the shown songs.
    store.update(key, [&](DBelement &record) {
        record.setPersistentID(QString::fromStdString(key));
        record.setTitle(title);
        record.setArtist(QStringLiteral("Library Artist"));
        record.setBPM(QString::number(bpm));
        record.setItunes(QStringLiteral("true"));
    });
    store.setupRow(key);
}

bool importFromItunes(Tagdesk &window)
{
    QSignalSpy done(&window, &Tagdesk::loadItunesDone);
    window.from_iTunesSync();
    // The signal may already have fired inside from_iTunesSync, so the count is checked before
    // waiting. The result is false if nothing arrives within 30 seconds.
    return done.count() == 1 || done.wait(30000);
}
