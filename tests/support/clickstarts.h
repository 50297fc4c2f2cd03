#pragma once

#include <QList>
#include <QtGlobal>

// Where the clicks Listen mixed into a stretch of 16-bit stereo samples
// begin, in seconds of the song: the first frame heard differs from the
// original after a quiet gap longer than a click, less one (a click is a sine
// that starts at zero). A change in the stretch's first click length is the
// end of a click from before it. firstFrame is the song frame of both
// stretches' first frame.
QList<double> clickStartSeconds(const qint16 *heard, const qint16 *original, qint64 frames, qint64 firstFrame);
