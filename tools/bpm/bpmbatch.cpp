/*
 * Runs BPM analysis over the batch entries through an AnalysisPool and reports each one as it is
 * released: a result line on standard output, optionally CSV with a header, or an error line on
 * standard error, and optionally writes the BPM tag. start builds the entries and gives the pool a
 * callback that returns the path to analyse or an empty string to skip; release then receives each
 * result by position in that list. A progress bar on standard error, drawn only when it is a
 * terminal, is cleared before any line is printed so the two never share a line.
 */
#include "bpmbatch.h"

#include "analysis/analysertempo.h"
#include "analysis/analysisprograms.h"
#include "analysis/childoutput.h"
#include "analysis/runprogress.h"
#include "tags/bpmtagwriter.h"
#include "resultline.h"
#include "taggedbpm.h"

#include <cstdio>
#include <unistd.h>

namespace {

void printLine(FILE *stream, const QString &line)
{
    // Flushed after every line so each song's result appears as it finishes, even through a pipe.
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

BpmBatch::BpmBatch(const BpmOptions &options, QObject *parent)
    : QObject(parent), options(options), progressOnTerminal(::isatty(STDERR_FILENO) == 1)
{
    pool.converterPath = defaultConverterPath();
    pool.analyserPath = defaultAnalyserPath();
    // No window waits on this program: its helpers take their full share.
    pool.childPriority = ChildPriority::Normal;
    connect(&pool, &AnalysisPool::released, this, &BpmBatch::release);
    connect(&pool, &AnalysisPool::progressed, this, &BpmBatch::showProgress);
    connect(&pool, &AnalysisPool::finished, this, [this] {
        clearProgress();
        emit finished();
    });
}

void BpmBatch::start()
{
    // Entries must exist before the pool starts, since both the callback and release index them by
    // position.
    entries = batchEntries(options.paths, options.undecodablePaths);
    if (options.csv)
        printLine(stdout, csvHeader(options.skipTagged));
    // Called per position when its turn comes: the problem is asked again because the file may
    // have changed since listing, and the tag is read only with skipTagged.
    pool.start(int(entries.size()), options.jobs, [this](int position) {
        BatchEntry &entry = entries[position];
        if (entry.problem.isEmpty())
            entry.problem = fileProblem(entry.path);
        if (!entry.problem.isEmpty())
            return QString();
        if (options.skipTagged)
            entry.taggedBpm = taggedBpm(entry.path);
        // An empty path skips the analysis; release handles such an entry under NotStarted,
        // telling a tagged file from one with a problem by taggedBpm.
        return entry.taggedBpm == 0 ? entry.path : QString();
    });
}

void BpmBatch::abort()
{
    pool.abort();
    clearProgress();
}

void BpmBatch::release(int position, const SongJobResult &result)
{
    const BatchEntry &entry = entries.at(position);
    switch (result.outcome) {
    case SongJobResult::NotStarted:
        if (entry.taggedBpm == 0) {
            fail(entry.path, entry.problem);
            return;
        }
        // The tag's own value, as it is: there is nothing to write back.
        clearProgress();
        printLine(stdout, resultLine({entry.taggedBpm, 0, entry.path, -1, true}, options.csv, options.skipTagged));
        return;
    case SongJobResult::NoRoom:
    case SongJobResult::Failed:
        fail(entry.path, result.reason);
        return;
    case SongJobResult::UnsupportedFormat:
        fail(entry.path, QStringLiteral("cannot be decoded: ") + result.reason);
        return;
    case SongJobResult::Analysed:
        break;
    }
    // The whole BPM and Alternative as the window would keep them; without
    // --range every tempo the analyser may report already lies in 50-200.
    const BpmRange range = options.rangeLow > 0 ? BpmRange{options.rangeLow, options.rangeHigh} : BpmRange();
    const std::optional<BpmLevels> levels = analysedLevels(result.analyserPieces, range);
    if (!levels) {
        fail(entry.path, QStringLiteral("no tempo found"));
        return;
    }
    const int bpm = levels->bpm();
    clearProgress();
    printLine(stdout,
              resultLine({bpm, levels->alternative, entry.path, analysedFirstBeat(result.analyserPieces), false,
                          analysedConfidence(result.analyserPieces, range)},
                         options.csv, options.skipTagged));
    // The result line is already printed, so a failed tag write adds an error line and a failure
    // count on top of it.
    if (options.writeTags) {
        const BpmWriteResult written = writeBpmTag(entry.path, bpm);
        if (!written.written())
            fail(entry.path, QStringLiteral("BPM tag not written: ") + written.reason);
    }
}

void BpmBatch::fail(const QString &path, const QString &reason)
{
    ++failures;
    clearProgress();
    printLine(stderr, QStringLiteral("velmora-bpm: %1: %2").arg(shownPath(path), reason));
}

void BpmBatch::showProgress()
{
    if (!progressOnTerminal || !pool.isRunning())
        return;
    constexpr int width = 30;
    const int done = pool.releasedCount();
    const int total = qMax(1, pool.count());
    // Example: 7 of 20 released gives 7 * 30 / 20 = 10 '#' and 20 '.'; qMax keeps an empty batch
    // from dividing by zero.
    const int filled = done * width / total;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
    // The carriage return redraws over the previous bar, and the erase sequence after it removes
    // leftover characters from a longer earlier line.
    const QString line = QStringLiteral("\r[%1] %2").arg(bar, progressText(done, pool.count(), pool.secondsLeft()));
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fputs("\033[K", stderr);
    std::fflush(stderr);
    progressShown = true;
}

void BpmBatch::clearProgress()
{
    // Without a bar shown, as when standard error is not a terminal, nothing is written, so no
    // escape codes reach redirected output.
    if (!progressShown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown = false;
}
