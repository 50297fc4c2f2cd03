#pragma once

#include <QString>

// Every BPM a song keeps is a whole number from lowestBpm to highestBpm, or 0
// for none.
constexpr int lowestBpm = 50;
constexpr int highestBpm = 200;

// The whole tempos a user prefers to see, both ends included; the default
// is every BPM a song can keep. Songs found outside it are moved into it by
// a whole octave when that lands inside.
struct BpmRange
{
    int low = lowestBpm;
    int high = highestBpm;

    bool contains(int bpm) const { return bpm >= low && bpm <= high; }
    bool operator==(const BpmRange &other) const { return low == other.low && high == other.high; }
};

// "70-140". Text that does not name two whole numbers within 50 to 200, the
// lower first, gives the full range.
BpmRange bpmRangeFromText(const QString &text);
QString bpmRangeText(const BpmRange &range);

// The range kept in the settings under "preferredBpmRange".
BpmRange preferredBpmRange();
void setPreferredBpmRange(const BpmRange &range);
