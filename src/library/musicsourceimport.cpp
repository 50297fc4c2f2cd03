/*
 * Returns the first source, in preferred order, that reports itself available.
 */
#include "library/musicsourceimport.h"

MusicSourceImport *MusicSources::current() const
{
    for (MusicSourceImport *source : sources)
        if (source->isAvailable())
            return source;
    return nullptr;
}
