#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <string>

class SongStore;
class Tagdesk;

// Where the import looks for the iTunes library: inside the test's own HOME.
QString itunesLibraryPath();
void writeItunesLibrary(const QByteArray &xml);
void installItunesLibrary(const QString &testDataFile);
QString testDataPath(const QString &name);

// A track dictionary from its keys and raw value elements, in this order.
using ItunesKeys = QList<QPair<QByteArray, QByteArray>>;
QByteArray itunesTrackDict(const ItunesKeys &keys);
// An audio track of iTunes with its name and persistent ID.
ItunesKeys itunesAudioTrack(const QByteArray &persistentID, const QByteArray &name);
// A whole iTunes library file around the given track dictionaries.
QByteArray itunesLibraryFile(const QList<QByteArray> &trackDicts);

// iTunes holds "Song" and "Other" by "Band", persistent IDs 0A and 0B (10 and 11).
void writeSongAndOtherInItunes();

// A shown song of the store, marked as in iTunes, by "Library Artist".
void addItunesRecord(SongStore &store, const std::string &key, const QString &title, int bpm);

// Runs the "From iTunes" command and waits for loadItunesDone().
bool importFromItunes(Tagdesk &window);
