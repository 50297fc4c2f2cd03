/*
 * Applies one scanned song to its store record, keyed by a persistent ID made from its path. It
 * copies the tags and chooses the BPM, and reports a file BPM the library did not take.
 */
#include "folders/foldersongimport.h"
#include "folders/songfile.h"
#include "library/bpmrange.h"
#include "library/itunesrules.h"
#include "library/songstore.h"
#include "tags/tagbpmtext.h"

namespace {

std::optional<KeptBpm> applySong(DBelement &record, const QString &persistentID, const FoundSong &song,
                                 bool setSourceFlag, bool inMusicSource)
{
    // The flag is set only for the music source or for a new record. An existing record found
    // outside the source keeps its flag.
    if (setSourceFlag)
        record.setItunes(inMusicSource ? QStringLiteral("1") : QStringLiteral("0"));
    record.setPersistentID(persistentID);
    const SongTags &tags = song.tags;
    // An empty or whitespace-only title falls back to the file name.
    record.setTitle(tags.title.trimmed().isEmpty() ? titleFromFileName(song.path) : tags.title);
    record.setArtist(tags.artist);
    record.setAlbumTitle(tags.albumTitle);
    record.setGenre(tags.genre);
    record.setAlbumArtist(tags.albumArtist);
    record.setComposer(tags.composer);
    const int fileBpm = bpmFromTagText(tags.bpm);
    std::optional<KeptBpm> kept;
    // When takesItunesBpm refuses the file's BPM, a value within BpmRange that differs is reported
    // instead. For example, file 128 and library 126 gives {128, 126}.
    if (takesItunesBpm(record.bpm(), record.bpmLocked(), QString::number(fileBpm)))
        record.setBPM(QString::number(fileBpm));
    else if (BpmRange().contains(fileBpm) && fileBpm != record.bpm())
        kept = KeptBpm{fileBpm, record.bpm()};
    record.setLocation(song.path);
    // A length of 0 keeps the record's previous length.
    if (tags.lengthSeconds > 0)
        record.setLengthSeconds(tags.lengthSeconds);
    return kept;
}

} // namespace

std::optional<KeptBpm> importFolderSong(SongStore &store, const FoundSong &song, bool inMusicSource)
{
    const QString persistentID = persistentIDFromHex(song.persistentID);
    const std::string key = libraryKey(persistentID);
    SongStore::Batch batch(store);
    // This is checked before update, so it tells whether the record existed before this song.
    const bool isNew = store.find(key) == nullptr;
    std::optional<KeptBpm> kept;
    store.update(key, [&](DBelement &record) {
        kept = applySong(record, persistentID, song, inMusicSource || isNew, inMusicSource);
    });
    store.setupRow(key);
    return kept;
}
