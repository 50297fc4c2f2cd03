#include "library/taptempo.h"

#include <algorithm>
#include <cmath>

namespace {

// An interval this far from the median, as a share of it, is a tap off the
// beat (or a beat left out), not the tempo.
constexpr double offBeatShare = 0.2;

} // namespace

void TapTempo::tap(qint64 ms)
{
    if (!times.empty() && (ms - times.back() >= pauseMs || ms <= times.back()))
        times.clear();
    times.push_back(ms);
    if (times.size() > keptTaps)
        times.erase(times.begin());
}

double TapTempo::tempo() const
{
    if (times.size() < 2)
        return 0;
    std::vector<qint64> intervals;
    for (size_t i = 1; i < times.size(); ++i)
        intervals.push_back(times[i] - times[i - 1]);
    std::vector<qint64> sorted = intervals;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = double(sorted[sorted.size() / 2]);
    double sum = 0;
    int kept = 0;
    for (qint64 interval : intervals) {
        if (std::abs(double(interval) - median) <= offBeatShare * median) {
            sum += double(interval);
            ++kept;
        }
    }
    return 60000.0 * kept / sum;
}
