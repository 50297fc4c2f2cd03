/*
 * Compares only the first channel of each frame of heard and original, and turns each change that
 * follows an unchanged gap longer than clickFrames() into a start time.
 */
#include "clickstarts.h"

#include "listen/clickmix.h"

QList<double> clickStartSeconds(const qint16 *heard, const qint16 *original, qint64 frames, qint64 firstFrame)
{
    QList<double> starts;
    qint64 lastChange = 0;
    for (qint64 frame = 0; frame < frames; ++frame) {
        if (heard[frame * listenChannels] == original[frame * listenChannels])
            continue;
        if (frame - lastChange > clickFrames())
            starts.append(double(firstFrame + frame - 1) / listenSampleRate);
        lastChange = frame;
    }
    return starts;
}
