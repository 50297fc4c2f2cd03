#pragma once

#include "folders/musicfolderscan.h"

#include <optional>

class SongStore;

// A BPM in a song file's tags that the library did not take, because it keeps
// a value of its own (or the song's BPM is locked); 0 for the library's "none".
struct KeptBpm
{
    int fileBpm = 0;
    int libraryBpm = 0;
};

// Brings one song found in a music folder into the store as the iTunes
// import brings a track: the record under its persistent ID is created or
// refreshed and given a row, and the tags' BPM is taken by the iTunes rule. With
// inMusicSource the record is marked as found in the user's music source
// (the "iTunes" flag); otherwise a new record is marked as not in it.
// Returns the tags' BPM when it differs from the one the library kept.
std::optional<KeptBpm> importFolderSong(SongStore &store, const FoundSong &song, bool inMusicSource);
