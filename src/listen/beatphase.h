#pragma once

#include <QtGlobal>

// A quick look for where the beats of a known tempo fall in a stretch of
// 16-bit stereo samples at 44.1 kHz (a few seconds are enough): the onsets of
// the sound are scored on every placement of a grid at that tempo, and the
// best placement wins. The seconds from the stretch's start to its first
// beat, from 0 up to one beat; 0 when there is nothing to tell by (silence).
double firstBeatInStretch(const qint16 *samples, qint64 frames, double bpm);
