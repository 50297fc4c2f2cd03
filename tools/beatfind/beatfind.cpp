/*
 * Turns an audio file or an in-memory buffer into a tempo estimate and formats the estimate's
 * fields as "Label: value" text lines. Both entry points open an AudioReader, analyse onsets over
 * at most kMaxAnalysedSeconds and estimate the tempo from them; a reader that fails to open gives
 * a default-constructed TempoEstimate. Each line function checks that the main BPM is a positive
 * finite number first, and otherwise returns an empty string, or "BPM: 0" for the BPM line.
 */
#include "beatfind.h"

#include "audioreader.h"
#include "onsetenvelope.h"

#include <cmath>
#include <cstdio>

namespace beatfind {

namespace {

TempoEstimate tempoOf(std::unique_ptr<AudioReader> reader)
{
    if (!reader)
        return {};
    return estimateTempo(analyseOnsets(*reader, kMaxAnalysedSeconds));
}

// Rejects zero, negatives, NaN and both infinities.
bool isTempo(double bpm) { return bpm > 0.0 && std::isfinite(bpm); }

std::string formatTempo(const char *label, double bpm)
{
    const double nearest = std::round(bpm);
    // A value within kSnapBpm of a whole number is shown as that number; any other value is
    // truncated, not rounded, to two decimals, so an unsnapped 127.459 prints as 127.45.
    const double shown = std::fabs(bpm - nearest) <= kSnapBpm ? nearest : bpm;
    char text[64];
    std::snprintf(text, sizeof text, "%s%.2f", label, std::floor(shown * 100.0) / 100.0);
    return text;
}

} // namespace

TempoEstimate tempoOfFile(const std::string &path) { return tempoOf(AudioReader::openFile(path)); }

TempoEstimate tempoOfMemory(const unsigned char *data, std::size_t size)
{
    return tempoOf(AudioReader::openMemory(data, size));
}

std::string bpmLine(double bpm) { return isTempo(bpm) ? formatTempo("BPM: ", bpm) : "BPM: 0"; }

std::string alternativeLine(const TempoEstimate &estimate)
{
    // An alternative is printed only when the main BPM is also valid.
    return isTempo(estimate.bpm) && isTempo(estimate.alternative) ? formatTempo("Alternative: ", estimate.alternative)
                                                                  : std::string();
}

std::string firstBeatLine(const TempoEstimate &estimate)
{
    // The negated comparison also rejects NaN, which fails every comparison; the confidence check
    // below works the same way.
    if (!isTempo(estimate.bpm) || !(estimate.firstBeat >= 0.0))
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "FirstBeat: %.3f", estimate.firstBeat);
    return text;
}

std::string confidenceLine(const TempoEstimate &estimate)
{
    if (!isTempo(estimate.bpm) || !(estimate.confidence >= 0.0 && estimate.confidence <= 1.0))
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "Confidence: %.2f", estimate.confidence);
    return text;
}

} // namespace beatfind
