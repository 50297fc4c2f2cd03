/*
 * Works out what a tempo level command does. levelChange refuses a locked song, scales the exact
 * tempo by a ratio, or swaps in the Alternative. Each path returns the outcome's kind with the
 * levels to keep, and the levels stay as given whenever the result would leave 50 to 200.
 */
#include "library/bpmlevel.h"
#include "library/bpmrange.h"

#include <algorithm>
#include <cmath>

namespace {

using Kind = LevelOutcome::Kind;

// A default BpmRange is the full 50 to 200.
bool inBpmRange(int bpm) { return BpmRange().contains(bpm); }

// x 3/2 then x 2/3 may miss the whole number it started from by a rounding
// error in the last bits; such a tempo is that whole number.
double withoutRoundingError(double tempo)
{
    const double whole = std::round(tempo);
    return std::abs(tempo - whole) < 1e-9 ? whole : tempo;
}

LevelOutcome scaled(const BpmLevels &levels, int numerator, int denominator)
{
    // A song with no BPM (0) has nothing to scale.
    if (!inBpmRange(levels.bpm()))
        return {Kind::Unchanged, levels};
    // 99.5 doubled gives 199, which is kept with the Alternative cleared; 120 doubled gives 240,
    // which is out of range, so nothing changes.
    const double tempo = withoutRoundingError(levels.tempo * numerator / denominator);
    if (!(tempo >= lowestBpm && tempo <= highestBpm))
        return {Kind::Unchanged, levels};
    return {Kind::Changed, {tempo, 0}};
}

LevelOutcome swapped(const BpmLevels &levels)
{
    if (!inBpmRange(levels.alternative))
        return {Kind::Unchanged, levels};
    // The Alternative becomes the tempo and the old whole BPM becomes the new Alternative: {126.4,
    // 63} gives {63, 126}.
    return {Kind::Changed, {double(levels.alternative), inBpmRange(levels.bpm()) ? levels.bpm() : 0}};
}

} // namespace

int BpmLevels::bpm() const { return wholeBpm(tempo); }

int wholeBpm(double tempo)
{
    // Zero, a negative tempo, NaN or 201 and above all give 0; 200.6 rounds to 201 and is clamped
    // to 200.
    if (!(tempo > 0 && tempo < highestBpm + 1))
        return 0;
    return std::min(int(std::lround(tempo)), highestBpm);
}

LevelOutcome levelChange(LevelCommand command, const BpmLevels &levels, bool locked)
{
    if (locked)
        return {Kind::Locked, levels};
    switch (command) {
    case LevelCommand::Double:
        return scaled(levels, 2, 1);
    case LevelCommand::Halve:
        return scaled(levels, 1, 2);
    case LevelCommand::ThreeHalves:
        return scaled(levels, 3, 2);
    case LevelCommand::TwoThirds:
        return scaled(levels, 2, 3);
    case LevelCommand::UseAlternative:
        return swapped(levels);
    }
    // Reached only for a command value outside the enum.
    return {Kind::Unchanged, levels};
}
