#include "listen/beatgrid.h"

#include <cmath>

qint64 BeatGrid::firstBeatFrom(double seconds) const
{
    if (!hasBeats() || seconds <= firstBeatSeconds)
        return 0;
    return qint64(std::ceil((seconds - firstBeatSeconds) / periodSeconds()));
}

double alternativeTempo(double exactBpm, int alternativeBpm)
{
    // How far the Alternative may lie from a ratio of the exact tempo and
    // still be that ratio: it was rounded to a whole number.
    constexpr double roundingSlack = 1.0;
    constexpr double ratios[] = {2.0, 0.5, 1.5, 2.0 / 3.0, 4.0 / 3.0, 0.75, 3.0, 1.0 / 3.0};
    for (const double ratio : ratios) {
        if (std::abs(exactBpm * ratio - alternativeBpm) <= roundingSlack)
            return exactBpm * ratio;
    }
    return alternativeBpm;
}
