/*
 * Builds one click waveform on first use and adds a copy of it, starting at each beat's frame,
 * into blocks of interleaved stereo samples, clamping each sum to the 16-bit range. Beats are
 * placed by frame number within the song, not within the block. Each call therefore works out
 * which clicks overlap its block, and a click cut off by one block's end is finished by the next
 * call, starting from its own offset.
 */
#include "listen/clickmix.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace {

// A short, bright tick that stands out from most music without masking it.
constexpr double clickHz = 2000.0;
constexpr double clickDecaySeconds = 0.004;
constexpr double clickSeconds = 0.020;
constexpr double clickLevel = 0.5 * 32767;

const QList<qint16> &clickShape()
{
    static const QList<qint16> shape = [] {
        // 0.020 s at 44100 Hz gives 882 frames. The envelope falls by a factor of e every 4 ms, so
        // it ends near e^-5 of its start.
        QList<qint16> samples(qsizetype(std::lround(clickSeconds * listenSampleRate)));
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const double t = double(i) / listenSampleRate;
            samples[i] =
                qint16(std::lround(clickLevel * std::exp(-t / clickDecaySeconds) * std::sin(2 * M_PI * clickHz * t)));
        }
        return samples;
    }();
    return shape;
}

} // namespace

qint64 clickFrames() { return clickShape().size(); }

void mixClicks(qint16 *samples, qint64 frames, qint64 firstFrame, const BeatGrid &grid)
{
    if (!grid.hasBeats() || frames <= 0)
        return;
    const QList<qint16> &click = clickShape();
    const qint64 clickLength = click.size();
    // A click that began before this block may still sound in it; one beat
    // more covers the rounding of beats to frames.
    qint64 beat = std::max<qint64>(0, grid.firstBeatFrom(double(firstFrame - clickLength) / listenSampleRate) - 1);
    for (;; ++beat) {
        const qint64 beatFrame = std::llround(grid.beatSeconds(beat) * listenSampleRate);
        if (beatFrame >= firstFrame + frames)
            break;
        // Example: a beat at frame 1000 and a 512-frame block starting at frame 1200 give from
        // 1200 and to 1712, so click samples 200 to 711 are mixed here and 712 to 881 go into the
        // next block.
        const qint64 from = std::max(beatFrame, firstFrame);
        const qint64 to = std::min(beatFrame + clickLength, firstFrame + frames);
        for (qint64 frame = from; frame < to; ++frame) {
            const int tick = click[frame - beatFrame];
            qint16 *out = samples + (frame - firstFrame) * listenChannels;
            for (int channel = 0; channel < listenChannels; ++channel)
                out[channel] = qint16(std::clamp(out[channel] + tick, -32768, 32767));
        }
    }
}
