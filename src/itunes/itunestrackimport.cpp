/*
 * Brings one track that the library reader gathered into the song store. importItunesTrack turns
 * the track's hex persistent ID into the store key and, inside one store batch, updates that
 * record through applyTrack. applyTrack walks the track's keys in visiting order and sets the
 * record's fields from them. Afterwards the record either gets a row or is removed, depending on
 * whether a Kind key said it was an audio file.
 */
#include "itunes/itunestrackimport.h"
#include "library/itunesrules.h"
#include "library/songstore.h"

#include <limits>

namespace {

// Sets the record's fields from the track's keys, in the file's order, with
// their diagnostic output; false, having stopped there, at a Kind that is no
// audio file.
bool applyTrack(DBelement &record, const QString &persistentID, const ItunesTrack &track, std::ostream &out)
{
    // The flag and the ID are set before any key, even for a track whose Kind later stops the
    // walk; the caller removes such a record anyway.
    record.setItunes(QStringLiteral("1"));
    record.setPersistentID(persistentID);
    for (int i = 0; i < track.keyCount(); ++i) {
        const ItunesKeyValue &field = track.key(i);
        const QString &value = field.value;
        switch (field.key) {
        case ItunesKey::Kind:
            // Keys after a non-audio Kind are never applied, because the walk returns here.
            if (!kindIsAudioFile(value))
                return false;
            if (kindIsProtected(value))
                record.isProtected = true;
            break;
        case ItunesKey::BPM:
            out << "BPM: ";
            // iTunes's BPM is taken only by an unlocked record with no BPM yet, when the value
            // lies in 50 to 200. For example, "120" on a record with BPM 0 is set, while a record
            // already at 95 keeps 95. The value is printed either way.
            if (takesItunesBpm(record.bpm(), record.bpmLocked(), value))
                record.setBPM(value);
            out << value.toLocal8Bit().constData() << ' ';
            break;
        case ItunesKey::Name:
            record.setTitle(value);
            break;
        case ItunesKey::Artist:
            record.setArtist(value);
            break;
        case ItunesKey::Album:
            record.setAlbumTitle(value);
            break;
        case ItunesKey::Genre:
            record.setGenre(value);
            break;
        case ItunesKey::AlbumArtist:
            record.setAlbumArtist(value);
            break;
        case ItunesKey::Composer:
            record.setComposer(value);
            break;
        case ItunesKey::Location: {
            out << "loc: ";
            const QString path = locationPath(value);
            record.setLocation(path);
            out << path.toLocal8Bit().constData() << ' ';
            break;
        }
        case ItunesKey::TotalTime: {
            // In milliseconds; a value beyond any song's length is none.
            const qint64 milliseconds = value.toLongLong();
            // Rounds half up to whole seconds: 245499 ms gives 245 and 245500 ms gives 246.
            // Non-numeric text gives 0, and a negative result is turned into 0 by
            // setLengthSeconds.
            const qint64 seconds = milliseconds / 1000 + (milliseconds % 1000 >= 500 ? 1 : 0);
            // A count of seconds too large for an int is stored as 0, which leaves the length
            // unset.
            record.setLengthSeconds(seconds <= std::numeric_limits<int>::max() ? int(seconds) : 0);
            break;
        }
        }
    }
    return true;
}

} // namespace

void importItunesTrack(SongStore &store, const ItunesTrack &track, std::ostream &out)
{
    out << "QVX Persistent ID found: ";
    // Without value text for the Persistent ID key there is no store key, so nothing is written.
    if (!track.hasPersistentID) {
        out << "unknown\n";
        return;
    }
    // The hex text becomes the decimal ID that serves as the store key.
    const QString persistentID = persistentIDFromHex(track.persistentIDText);
    const std::string key = libraryKey(persistentID);
    out << key << ' ';
    // The batch is held for the rest of the call, so the update and the setupRow or remove after
    // it fall in one batch.
    SongStore::Batch batch(store);
    bool isAudio = true;
    store.update(key, [&](DBelement &record) { isAudio = applyTrack(record, persistentID, track, out); });
    if (isAudio)
        store.setupRow(key);
    else
        store.remove(key);
    // std::endl ends the track's line and flushes it.
    out << std::endl;
}
