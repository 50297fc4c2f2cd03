#pragma once

#include "listen/beatgrid.h"

#include <QtGlobal>

// The PCM that Listen plays: 16-bit stereo, interleaved, at 44.1 kHz (what
// the converter streams).
constexpr int listenSampleRate = 44100;
constexpr int listenChannels = 2;
constexpr int listenBytesPerFrame = listenChannels * 2;

// Adds a metronome click on every beat of grid to a block of samples whose
// first frame is frame firstFrame of the song. A click is mixed into the
// samples themselves, so it can never drift from the music; blocks may be
// of any size, and a click cut by a block's end goes on in the next block.
void mixClicks(qint16 *samples, qint64 frames, qint64 firstFrame, const BeatGrid &grid);

// How many frames one click lasts.
qint64 clickFrames();
