#pragma once

#include <QtGlobal>
#include <vector>

// A tempo tapped by hand: the times of the taps in, the tempo out. One tap
// off the beat, early or late, or one beat left out, does not move it: the
// tempo comes from the intervals near their median, the others dropped.
class TapTempo
{
public:
    // A tap this long after the last one starts a new tempo.
    static constexpr qint64 pauseMs = 2000;
    // Taps before a tempo is worth setting.
    static constexpr int tapsNeeded = 4;

    // A tap at the given time, in milliseconds of a steady clock.
    void tap(qint64 ms);
    void clear() { times.clear(); }
    int taps() const { return int(times.size()); }
    bool ready() const { return taps() >= tapsNeeded; }
    // Beats per minute of the taps so far; 0 with fewer than two.
    double tempo() const;

private:
    // The latest taps only: a user who drifted off the beat and back is
    // judged by the recent ones.
    static constexpr size_t keptTaps = 16;
    std::vector<qint64> times;
};
