#include "listen/beatphase.h"

#include "listen/clickmix.h"

#include <QList>
#include <cmath>

namespace {

// Onsets are told apart in steps of about 3 ms: well inside what is heard as
// "on the beat".
constexpr int hopFrames = 128;
constexpr int windowFrames = 256;

// How much louder each step is than the one before, counted only when it
// grows: high where a drum, a pluck or a note starts.
QList<double> onsetStrength(const qint16 *samples, qint64 frames)
{
    QList<double> strength;
    double previous = 0;
    for (qint64 start = 0; start + windowFrames <= frames; start += hopFrames) {
        double energy = 0;
        for (qint64 frame = start; frame < start + windowFrames; ++frame) {
            const double mono = (double(samples[frame * listenChannels]) + samples[frame * listenChannels + 1]) / 2;
            energy += mono * mono;
        }
        const double level = std::log1p(energy / windowFrames);
        strength.append(start == 0 ? 0 : std::max(0.0, level - previous));
        previous = level;
    }
    return strength;
}

} // namespace

double firstBeatInStretch(const qint16 *samples, qint64 frames, double bpm)
{
    if (!(bpm > 0))
        return 0;
    const QList<double> strength = onsetStrength(samples, frames);
    const double periodSteps = 60.0 * listenSampleRate / bpm / hopFrames;
    const int placements = int(std::ceil(periodSteps));
    int best = 0;
    double bestScore = 0;
    for (int placement = 0; placement < placements; ++placement) {
        double score = 0;
        for (double step = placement; step < strength.size(); step += periodSteps)
            score += strength[qsizetype(step)];
        if (score > bestScore) {
            bestScore = score;
            best = placement;
        }
    }
    if (bestScore == 0)
        return 0;
    // A rise shows in the first window that reaches it, whose end part it
    // lies in: the middle of that part is where it most likely began.
    const double onsetFrame = best * hopFrames + windowFrames - hopFrames / 2.0;
    const double period = 60.0 / bpm;
    return std::fmod(onsetFrame / listenSampleRate, period);
}
