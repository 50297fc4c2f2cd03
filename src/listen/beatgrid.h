#pragma once

#include <QtGlobal>

// The beats a metronome clicks on: one every 60 / bpm seconds from the first
// beat on, in seconds from the start of the song's file. A grid with no
// tempo has no beats.
struct BeatGrid
{
    double bpm = 0;
    double firstBeatSeconds = 0;

    bool hasBeats() const { return bpm > 0; }
    double periodSeconds() const { return 60.0 / bpm; }
    // The index of the first beat at or after seconds (0 before the first beat).
    qint64 firstBeatFrom(double seconds) const;
    double beatSeconds(qint64 index) const { return firstBeatSeconds + double(index) * periodSeconds(); }
};

// The tempo to click at for the song's Alternative: the Alternative is a
// whole number near a simple ratio (2, 1/2, 3/2, ...) of the exact tempo, and
// that ratio of the exact tempo keeps the clicks on the beat over minutes,
// which the rounded number would not. The Alternative as it is when no ratio
// is near.
double alternativeTempo(double exactBpm, int alternativeBpm);
