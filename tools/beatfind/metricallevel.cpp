#include "metricallevel.h"

#include "periodicity.h"

#include <algorithm>
#include <cmath>

namespace beatfind {

namespace {

constexpr std::size_t kPhaseBins = 24;
constexpr double kFloor = 0.02;

// A listener's preferred tempo: a log-normal prior, in octaves from its
// centre, as tapping studies find it (a broad peak a little below 120 BPM).
constexpr double kPreferredBpm = 115.0;
constexpr double kPreferredSpreadOctaves = 0.8;

// Weights of the evidence in a candidate's score, fitted by logistic ranking
// (the true beat against its other metrical levels) on three lists of
// rendered songs, 250 in all, and checked by fitting on two lists and
// scoring the third (bench/tempo/fit_levels.sh). The backbeat's weight came
// later, chosen on those lists and the game music with the others kept: 0.4
// to 0.7 read alike within a song, and no list reads fewer songs right than
// without it. Periodicity terms are logs relative to the strongest candidate,
// so a level where every other beat is empty loses. Onsets halfway between
// beats and neighbouring beats alike count weighted by the candidate's octaves
// from the preferred tempo: at a slow candidate they say the listener taps
// twice as fast, at a fast one that this is already the tapped beat.
constexpr double kWeightPrior = 0.68;
constexpr double kWeightPeriodicity = 0.56;
constexpr double kWeightNextBeat = 0.69;
constexpr double kWeightCymbalNextBeat = 0.40; // hi-hats repeat at the beat or its subdivision
constexpr double kWeightThirds = -0.93; // a strong third means this is a bar of three beats
constexpr double kWeightBars = 1.37;
constexpr double kWeightHalfByOctaves = 0.71;
constexpr double kWeightSecondBeatByOctaves = 0.78;
constexpr double kWeightBackbeat = 0.60; // kick and snare take turns on the beats
// A runner-up scoring within this of the beat leaves the level in doubt: a
// fifth of the songs whose level is right have their runner-up this close, on
// the grooves and the game music of bench/tempo (fit_levels.sh). Narrower, the
// songs read at the wrong level would mostly go unflagged.
constexpr double kUnsureMargin = 0.89;

std::size_t peakBin(const std::vector<double> &profile)
{
    return static_cast<std::size_t>(std::max_element(profile.begin(), profile.end()) - profile.begin());
}

// Onset strength at positions of the beat folded over the whole song (its
// profile in kPhaseBins), relative to the beat's own peak.
struct Subdivision
{
    double half = 0.0;
    double thirds = 0.0;
};

Subdivision subdivision(const std::vector<double> &profile)
{
    const std::size_t peak = peakBin(profile);
    const double floor = *std::min_element(profile.begin(), profile.end());
    const double height = profile[peak] - floor;
    auto at = [&](std::size_t offset) {
        double strongest = 0.0;
        for (std::size_t d = kPhaseBins - 1; d <= kPhaseBins + 1; ++d)
            strongest = std::max(strongest, profile[(peak + offset + d) % kPhaseBins] - floor);
        return height > 0.0 ? strongest / height : 0.0;
    };
    Subdivision s;
    s.half = at(kPhaseBins / 2);
    s.thirds = std::min(at(kPhaseBins / 3), at(2 * kPhaseBins / 3));
    return s;
}

// Kick on one beat and snare on the next, as in a rock or pop backbeat: both
// beats of a pair, aligned with the beat's peak in the whole mix (beatPeak, of
// kPhaseBins); the kick's lead on its beat times the snare's on the other. At
// half the tempo the kick and snare fall on the same beat of a pair, at double
// on half-beats.
double backbeat(const RhythmSignal &rhythm, double period, std::size_t beatPeak)
{
    constexpr std::size_t bins = 2 * kPhaseBins;
    const std::size_t phase = 2 * beatPeak;
    const std::vector<double> kick = foldedProfile(rhythm.kick, 2.0 * period, bins);
    const std::vector<double> snare = foldedProfile(rhythm.snare, 2.0 * period, bins);
    auto near = [&](const std::vector<double> &profile, std::size_t position) {
        double strongest = 0.0;
        for (std::size_t d = bins - 2; d <= bins + 2; ++d)
            strongest = std::max(strongest, profile[(position + d) % bins]);
        return strongest;
    };
    double kickOn = near(kick, phase), kickOff = near(kick, phase + bins / 2);
    double snareOn = near(snare, phase), snareOff = near(snare, phase + bins / 2);
    if (kickOff > kickOn) {
        std::swap(kickOn, kickOff);
        std::swap(snareOn, snareOff);
    }
    if (kickOn + kickOff <= 0.0 || snareOn + snareOff <= 0.0)
        return 0.0;
    return (kickOn - kickOff) / (kickOn + kickOff) * (snareOff - snareOn) / (snareOn + snareOff);
}

double relativeLog(double value, double strongest)
{
    return std::log(std::max(value, kFloor) / std::max(strongest, kFloor));
}

} // namespace

double combPeriodicity(const std::vector<double> &autocorrelation, double period)
{
    double sum = 0.0;
    for (int k = 1; k <= 4; ++k)
        sum += valueAt(autocorrelation, k * period);
    return sum / 4.0;
}

LevelEvidence describeLevel(const HarmonicRhythm &harmony, const RhythmSignal &rhythm,
                            const std::vector<double> &autocorrelation,
                            const std::vector<double> &cymbalAutocorrelation, double period)
{
    LevelEvidence e;
    e.period = period;
    e.bpm = 60.0 * rhythm.frameRate / period;
    e.periodicity = combPeriodicity(autocorrelation, period);
    e.nextBeat = valueAt(autocorrelation, period);
    e.cymbalNextBeat = valueAt(cymbalAutocorrelation, period);
    const std::vector<double> beat = foldedProfile(rhythm.combined, period, kPhaseBins);
    const Subdivision s = subdivision(beat);
    e.half = s.half;
    e.thirds = s.thirds;
    e.secondBeat = subdivision(foldedProfile(rhythm.combined, 2.0 * period, kPhaseBins)).half;
    e.bars = barEvidence(harmony, period / rhythm.frameRate);
    e.backbeat = backbeat(rhythm, period, peakBin(beat));
    return e;
}

LevelChoice chooseBeatLevel(const std::vector<LevelEvidence> &candidates)
{
    double strongestPeriodicity = 0.0, strongestNextBeat = 0.0, strongestCymbalNextBeat = 0.0;
    for (const LevelEvidence &c : candidates) {
        strongestPeriodicity = std::max(strongestPeriodicity, c.periodicity);
        strongestNextBeat = std::max(strongestNextBeat, c.nextBeat);
        strongestCymbalNextBeat = std::max(strongestCymbalNextBeat, c.cymbalNextBeat);
    }
    std::vector<double> scores;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const LevelEvidence &c = candidates[i];
        const double octaves = std::log2(c.bpm / kPreferredBpm);
        const double prior = -0.5 * (octaves / kPreferredSpreadOctaves) * (octaves / kPreferredSpreadOctaves);
        const double score = kWeightPrior * prior
            + kWeightPeriodicity * relativeLog(c.periodicity, strongestPeriodicity)
            + kWeightNextBeat * relativeLog(c.nextBeat, strongestNextBeat)
            + kWeightCymbalNextBeat * relativeLog(c.cymbalNextBeat, strongestCymbalNextBeat) + kWeightThirds * c.thirds
            + kWeightBars * c.bars + kWeightBackbeat * c.backbeat
            + octaves * (kWeightHalfByOctaves * c.half + kWeightSecondBeatByOctaves * c.secondBeat);
        scores.push_back(score);
    }
    LevelChoice choice;
    for (std::size_t i = 1; i < scores.size(); ++i)
        if (scores[i] > scores[choice.beat])
            choice.beat = i;
    if (scores.size() < 2)
        return choice;
    double shares = 0.0;
    for (const double score : scores)
        shares += std::exp(score - scores[choice.beat]);
    choice.confidence = 1.0 / shares;
    choice.runnerUp = choice.beat == 0 ? 1 : 0;
    for (std::size_t i = 0; i < scores.size(); ++i)
        if (i != choice.beat && scores[i] > scores[choice.runnerUp])
            choice.runnerUp = i;
    choice.unsure = scores[choice.beat] - scores[choice.runnerUp] < kUnsureMargin;
    return choice;
}

} // namespace beatfind
