/*
 * Turns an analyser's reported pieces into tempo values. analyserTempo is the shared parse: a BPM,
 * plus an alternative, each kept only when acceptedBpm passes its text. foldIntoRange moves that
 * BPM into a range, and the first beat, confidence and levels are each derived from that parse.
 */
#include "analysis/analysertempo.h"
#include "analysis/childoutput.h"
#include "library/dbelement.h"

namespace {

// Whether a tempo's whole part lies within the range, judged before any
// truncation so that no value is converted out of the int range.
bool wholePartWithin(double tempo, const BpmRange &range) { return tempo >= range.low && tempo < range.high + 1.0; }

} // namespace

AnalyserTempo analyserTempo(const QList<QByteArray> &pieces)
{
    AnalyserTempo tempo;
    const QString bpmText = reportedBpm(pieces);
    if (acceptedBpm(bpmText) == 0)
        return tempo;
    tempo.bpm = bpmText.toDouble();
    const QString alternativeText = reportedAlternative(pieces);
    if (acceptedBpm(alternativeText) != 0)
        tempo.alternative = alternativeText.toDouble();
    return tempo;
}

// Moves the BPM by a single doubling or halving, with the old BPM as the alternative. For a range
// of 70 to 140, 62.5 becomes {125, 62.5} and 150.4 becomes {75.2, 150.4}, but 300 stays as it is,
// because 150 is still outside.
AnalyserTempo foldIntoRange(const AnalyserTempo &tempo, const BpmRange &range)
{
    if (tempo.bpm == 0 || wholePartWithin(tempo.bpm, range))
        return tempo;
    const double moved = tempo.bpm < range.low ? tempo.bpm * 2 : tempo.bpm / 2;
    if (!wholePartWithin(moved, range))
        return tempo;
    return {moved, tempo.bpm};
}

// A first beat is reported only when the tempo itself was accepted; -1 means none.
double analysedFirstBeat(const QList<QByteArray> &pieces)
{
    if (analyserTempo(pieces).bpm == 0)
        return -1;
    bool isNumber = false;
    const double seconds = reportedFirstBeat(pieces).toDouble(&isNumber);
    return isNumber && DBelement::isFirstBeat(seconds) ? seconds : -1;
}

double analysedConfidence(const QList<QByteArray> &pieces, const BpmRange &range)
{
    const AnalyserTempo tempo = analyserTempo(pieces);
    // Confidence is given only for a tempo that needed no folding, since a moved BPM is not the
    // one the analyser measured.
    if (tempo.bpm == 0 || foldIntoRange(tempo, range).bpm != tempo.bpm)
        return -1;
    bool isNumber = false;
    const double confidence = reportedConfidence(pieces).toDouble(&isNumber);
    return isNumber && confidence >= 0 && confidence <= 1 ? confidence : -1;
}

std::optional<BpmLevels> analysedLevels(const QList<QByteArray> &pieces, const BpmRange &range)
{
    const AnalyserTempo tempo = foldIntoRange(analyserTempo(pieces), range);
    if (tempo.bpm == 0)
        return std::nullopt;
    const int alternative = wholeBpm(tempo.alternative);
    // An Alternative that comes to the same whole BPM offers no choice.
    return BpmLevels{tempo.bpm, alternative == wholeBpm(tempo.bpm) ? 0 : alternative};
}
