#pragma once

#include <QtGlobal>
#include <functional>
#include <ostream>

class SongStore;

// Merge on the whole store, with no window: each duplicate pair that
// findDuplicates finds drops a song; the song kept takes the dropped one's
// BPM when it is to (with its exact tempo, Alternative, confidence and lock) and its
// place on the phone, and the dropped songs go, all in one batch of
// announcements. "HMM" lines go to out; pause is called every so often
// during a long merge. Returns how many songs were dropped.
qsizetype mergeDuplicateSongs(SongStore &store, std::ostream &out, const std::function<void()> &pause = {});
