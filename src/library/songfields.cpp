/*
 * Maps each field to its attribute name by the enum's position, so the names must keep the enum's
 * order; three of the fields hold flags.
 */
#include "library/songfields.h"

namespace {

const char *const names[songFieldCount] = {
    "persistentID", "title",  "bpm",      "artist",      "albumTitle", "genre",  "albumArtist", "composer",
    "iTunes",       "iPhone", "location", "userChanged", "phoneID",    "length", "confidence",
};

} // namespace

const char *fieldName(SongField field) { return names[int(field)]; }

bool isFlagField(SongField field)
{
    return field == SongField::Itunes || field == SongField::Iphone || field == SongField::UserChanged;
}
