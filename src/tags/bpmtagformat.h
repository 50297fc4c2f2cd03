#pragma once

#include "tags/audioformats.h"

namespace TagLib {
class IOStream;
}

// NotKept: the tag holds something a save would lose, and nothing was written.
enum class TagEditOutcome { Saved, NotReadable, NotKept, NotSaved };

// Sets the BPM in the file's own tag and saves it, changing nothing else:
// ID3v2 TBPM for MP3 (the tag's own version is kept, a new tag is 2.3), MP4
// "tmpo", the Xiph "BPM" comment for FLAC, Vorbis and Opus, and the ID3
// chunk of WAV and AIFF. Works on whatever stream it is given; writes
// nothing unless everything else in the tag is kept.
TagEditOutcome setBpmInTag(TagLib::IOStream &stream, AudioTagFormat format, int bpm);
