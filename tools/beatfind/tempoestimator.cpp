#include "tempoestimator.h"

#include "metricallevel.h"
#include "periodicity.h"

#include <algorithm>
#include <cmath>

namespace beatfind {

namespace {

constexpr double kTrendSeconds = 0.4;
constexpr double kMinSongSeconds = 5.0;
constexpr double kPriorCentreBpm = 120.0;
constexpr double kPriorOctaves = 1.0;
constexpr double kMinPeriodicity = 0.05;
// Estimates just outside the range still print as its ends.
constexpr double kRangeMargin = 0.5;
constexpr double kSearchStep = 1.002;
// Onset bands from this one up are the cymbals (see the band edges).
constexpr std::size_t kFirstCymbalBand = 4;
constexpr std::size_t kKickBand = 0;
constexpr std::size_t kFirstSnareBand = 2;
constexpr std::size_t kSnareBands = 2;
// How much of the other drum's rise is taken for leak: 0.5 to 1 read alike on
// the songs of bench/tempo.
constexpr float kDrumLeak = 0.75f;
// Beat candidates relative to the strongest pulse; 3/4 and 4/3 since the
// strongest pulse may be a dotted figure, three quarters or four thirds of a beat.
constexpr double kMetricalRatios[] = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 1.0, 4.0 / 3, 1.5, 2.0, 3.0, 4.0};
// From a sound's attack to the onset frame that shows it most: the spectrum's
// window and the band flux lag the sound (measured on click tracks).
constexpr double kOnsetDelaySeconds = 0.005;
// A beat found this little before the file's start is the beat at its start.
constexpr double kEarlyBeatSeconds = 0.05;
// The music has begun at the first onset this strong, as a share of the
// strongest.
constexpr float kMusicStartShare = 0.25f;

std::vector<float> detrend(const std::vector<float> &flux, std::size_t halfWidth)
{
    const std::size_t n = flux.size();
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + flux[i];
    std::vector<float> out(n);
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t lo = i > halfWidth ? i - halfWidth : 0;
        const std::size_t hi = std::min(n, i + halfWidth + 1);
        const double localMean = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
        out[i] = static_cast<float>(std::max(0.0, flux[i] - localMean));
        total += out[i];
    }
    if (total > 1e-12) {
        const float scale = static_cast<float>(n / total);
        for (float &v : out)
            v *= scale;
    }
    return out;
}

double tempoPrior(double bpm)
{
    const double octaves = std::log2(bpm / kPriorCentreBpm) / kPriorOctaves;
    return std::exp(-0.5 * octaves * octaves);
}

// The period near `period` (within +-tolerance) whose whole-song beat grid
// fits best: a coarse scan, then two scans ten times finer around the best.
double refinePeriod(const std::vector<float> &envelope, double period, double tolerance)
{
    double best = period;
    double bestFit = gridFit(envelope, period);
    constexpr int kSteps = 10;
    double step = period * tolerance / kSteps;
    for (int pass = 0; pass < 3; ++pass) {
        const double centre = best;
        for (int i = -kSteps; i <= kSteps; ++i) {
            const double p = centre + i * step;
            const double fit = gridFit(envelope, p);
            if (fit > bestFit) {
                bestFit = fit;
                best = p;
            }
        }
        step /= kSteps;
    }
    return best;
}

double slowestPeriod(const RhythmSignal &rhythm) { return 60.0 * rhythm.frameRate / (kMinBpm - kRangeMargin); }

// Autocorrelation of the combined envelope up to four beats at the slowest tempo.
std::vector<double> rhythmAutocorrelation(const RhythmSignal &rhythm)
{
    return autocorrelation(rhythm.combined, static_cast<std::size_t>(4 * slowestPeriod(rhythm)) + 2);
}

// Autocorrelation of the cymbal bands up to one beat at the slowest tempo.
std::vector<double> cymbalAutocorrelation(const RhythmSignal &rhythm)
{
    return autocorrelation(rhythm.cymbals, static_cast<std::size_t>(slowestPeriod(rhythm)) + 2);
}

} // namespace

RhythmSignal prepareRhythm(const OnsetEnvelope &onsets)
{
    RhythmSignal rhythm;
    rhythm.frameRate = onsets.frameRate;
    const std::size_t halfWidth = static_cast<std::size_t>(kTrendSeconds * onsets.frameRate / 2.0);
    const std::size_t frames = onsets.frames();
    rhythm.combined.assign(frames, 0.0f);
    rhythm.cymbals.assign(frames, 0.0f);
    // A band that a low sample rate lacks stays silent.
    std::vector<float> kick(frames, 0.0f), snare(frames, 0.0f);
    for (std::size_t b = 0; b < onsets.bands.size(); ++b) {
        const std::vector<float> band = detrend(onsets.bands[b], halfWidth);
        for (std::size_t i = 0; i < frames; ++i)
            rhythm.combined[i] += band[i];
        if (b >= kFirstCymbalBand)
            for (std::size_t i = 0; i < frames; ++i)
                rhythm.cymbals[i] += band[i];
        if (b == kKickBand)
            kick = band;
        if (b >= kFirstSnareBand && b < kFirstSnareBand + kSnareBands)
            for (std::size_t i = 0; i < frames; ++i)
                snare[i] += band[i] / static_cast<float>(kSnareBands);
    }
    rhythm.kick.resize(frames);
    rhythm.snare.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        rhythm.kick[i] = std::max(0.0f, kick[i] - kDrumLeak * snare[i]);
        rhythm.snare[i] = std::max(0.0f, snare[i] - kDrumLeak * kick[i]);
    }
    return rhythm;
}

std::vector<LevelEvidence> beatCandidates(const OnsetEnvelope &onsets, const RhythmSignal &rhythm)
{
    const double fps = rhythm.frameRate;
    const double lowest = kMinBpm - kRangeMargin, highest = kMaxBpm + kRangeMargin;
    const std::vector<double> acf = rhythmAutocorrelation(rhythm);

    // The strongest pulse, a prior keeping it near the middle of the range;
    // the beat is then one of its metrical relatives.
    double strongestScore = 0.0, strongestPeriod = 0.0;
    for (double bpm = lowest; bpm <= highest; bpm *= kSearchStep) {
        const double period = 60.0 * fps / bpm;
        const double score = combPeriodicity(acf, period) * tempoPrior(bpm);
        if (score > strongestScore) {
            strongestScore = score;
            strongestPeriod = period;
        }
    }
    if (strongestPeriod <= 0.0 || combPeriodicity(acf, strongestPeriod) < kMinPeriodicity)
        return {};
    const double pulse = refinePeriod(rhythm.combined, strongestPeriod, 0.01);

    const std::vector<double> cymbalAcf = cymbalAutocorrelation(rhythm);
    const HarmonicRhythm harmony = harmonicRhythm(onsets);
    std::vector<LevelEvidence> levels;
    for (double ratio : kMetricalRatios) {
        const double period = pulse / ratio;
        const double bpm = 60.0 * fps / period;
        if (bpm >= lowest && bpm <= highest)
            levels.push_back(describeLevel(harmony, rhythm, acf, cymbalAcf, period));
    }
    return levels;
}

double firstBeatSeconds(const RhythmSignal &rhythm, double period)
{
    const std::vector<float> &envelope = rhythm.combined;
    if (envelope.empty() || !(period >= 2.0) || rhythm.frameRate <= 0.0)
        return -1.0;
    const std::size_t bins = static_cast<std::size_t>(std::ceil(period));
    const std::vector<double> profile = foldedProfile(envelope, period, bins);
    const std::size_t peak =
        static_cast<std::size_t>(std::max_element(profile.begin(), profile.end()) - profile.begin());
    // The peak between bins, from a parabola through it and its neighbours.
    const double left = profile[(peak + bins - 1) % bins], centre = profile[peak], right = profile[(peak + 1) % bins];
    const double curvature = left - 2.0 * centre + right;
    const double shift = curvature < 0.0 ? 0.5 * (left - right) / curvature : 0.0;
    const double beatSeconds = period / rhythm.frameRate;
    double phase = (static_cast<double>(peak) + shift) * period / static_cast<double>(bins) / rhythm.frameRate
        - kOnsetDelaySeconds;
    phase = std::fmod(phase, beatSeconds);
    if (phase < 0.0)
        phase += beatSeconds;
    // The grid's first beat where the music is: a song may open with silence.
    const float strongest = *std::max_element(envelope.begin(), envelope.end());
    const auto start = std::find_if(envelope.begin(), envelope.end(),
                                    [&](float value) { return value >= kMusicStartShare * strongest; });
    const double startSeconds = static_cast<double>(start - envelope.begin()) / rhythm.frameRate - kOnsetDelaySeconds;
    double first = phase + std::ceil((startSeconds - phase) / beatSeconds - 0.5) * beatSeconds;
    // Before the file's start: a beat right at it that the onsets put a
    // little early, or a pickup before the first beat.
    if (first < -kEarlyBeatSeconds)
        first += beatSeconds;
    return std::max(0.0, first);
}

TempoEstimate estimateTempo(const OnsetEnvelope &onsets)
{
    if (onsets.frameRate <= 0.0 || onsets.frames() < kMinSongSeconds * onsets.frameRate)
        return {};
    const RhythmSignal rhythm = prepareRhythm(onsets);
    const std::vector<LevelEvidence> levels = beatCandidates(onsets, rhythm);
    if (levels.empty())
        return {};
    auto periodOf = [&](const LevelEvidence &level) { return refinePeriod(rhythm.combined, level.period, 0.002); };
    auto bpmOf = [&](double period) { return std::clamp(60.0 * rhythm.frameRate / period, kMinBpm, kMaxBpm); };
    const LevelChoice choice = chooseBeatLevel(levels);
    TempoEstimate estimate;
    const double beatPeriod = periodOf(levels[choice.beat]);
    estimate.bpm = bpmOf(beatPeriod);
    estimate.confidence = choice.confidence;
    if (choice.unsure)
        estimate.alternative = bpmOf(periodOf(levels[choice.runnerUp]));
    estimate.firstBeat = firstBeatSeconds(rhythm, beatPeriod);
    return estimate;
}

} // namespace beatfind
