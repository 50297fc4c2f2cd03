/*
 * Turns the command-line arguments into a BpmOptions using Qt's QCommandLineParser. It declares
 * the options, parses them, copies them into the struct, and then checks the values that need it.
 * Any problem is reported only through *error, which must point to a string. The partly filled
 * options are still returned, so the caller has to test error before using them. Help and version
 * print and end the process inside this call.
 */
#include "bpmoptions.h"

#include "library/bpmrange.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QThread>

BpmOptions parseBpmOptions(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds the tempo of audio files and prints one line per file: BPM, alternative tempo "
                       "(\"-\" when none) and path, in the order given."));
    // The help text shows the same idealThreadCount that becomes the default for jobs below.
    const QCommandLineOption jobsOption({QStringLiteral("j"), QStringLiteral("jobs")},
                                        QStringLiteral("Analyse up to <n> files at once (default: the number of "
                                                       "cores, %1).")
                                            .arg(QThread::idealThreadCount()),
                                        QStringLiteral("n"));
    const QCommandLineOption writeTagsOption(QStringLiteral("write-tags"),
                                             QStringLiteral("Write each tempo found into its file's BPM tag."));
    const QCommandLineOption rangeOption(QStringLiteral("range"),
                                         QStringLiteral("Move tempos outside MIN-MAX (within 50-200) into it by an "
                                                        "octave, e.g. 70-140."),
                                         QStringLiteral("MIN-MAX"));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"),
        QStringLiteral("Print CSV lines \"bpm,alternative,path,first_beat,confidence\" after a header."));
    const QCommandLineOption skipTaggedOption(
        QStringLiteral("skip-tagged"),
        QStringLiteral("Report a file whose tags hold a BPM (50-200) with that value, marked \"tagged\" at the end "
                       "of its line, instead of analysing it."));
    parser.addOptions({jobsOption, writeTagsOption, rangeOption, csvOption, skipTaggedOption});
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Audio files, or folders to search."),
                                 QStringLiteral("PATH..."));
    BpmOptions options;
    // A malformed command line is an error like any other value that makes
    // no sense, with the same exit status.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        // On a parse error nothing below runs, so help, version and the value checks are skipped
        // and options keeps its member defaults.
        return options;
    }
    if (parser.isSet(helpOption))
        parser.showHelp(0);
    if (parser.isSet(versionOption))
        parser.showVersion();

    // This is set even when -j is given, so a run without -j uses one job per core rather than the
    // struct's default of 1.
    options.jobs = QThread::idealThreadCount();
    options.writeTags = parser.isSet(writeTagsOption);
    options.csv = parser.isSet(csvOption);
    options.skipTagged = parser.isSet(skipTaggedOption);
    options.paths = parser.positionalArguments();
    if (parser.isSet(jobsOption)) {
        bool isNumber = false;
        // toInt rejects text such as "4x" or an empty value and leaves isNumber false, so "-j 4x",
        // "-j 0" and "-j 300" all fail the check.
        options.jobs = parser.value(jobsOption).toInt(&isNumber);
        if (!isNumber || options.jobs < 1 || options.jobs > maxBpmJobs) {
            *error = QStringLiteral("-j wants a number of jobs from 1 to %1, not \"%2\"")
                         .arg(maxBpmJobs)
                         .arg(parser.value(jobsOption));
            return options;
        }
    }
    if (parser.isSet(rangeOption)) {
        const QString text = parser.value(rangeOption);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^\\s*(\\d{1,3})\\s*-\\s*(\\d{1,3})\\s*$")).match(text);
        options.rangeLow = match.hasMatch() ? match.captured(1).toInt() : 0;
        options.rangeHigh = match.hasMatch() ? match.captured(2).toInt() : 0;
        // Both ends are checked against lowestBpm and highestBpm and must be in rising order, so
        // "140-70" and "90-90" are refused.
        if (!match.hasMatch() || options.rangeLow < lowestBpm || options.rangeHigh > highestBpm
            || options.rangeLow >= options.rangeHigh) {
            *error = QStringLiteral("--range wants MIN-MAX, whole tempos with 50 <= MIN < MAX <= 200 "
                                    "(e.g. 70-140), not \"%1\"")
                         .arg(text);
            return options;
        }
    }
    // This is reached only when every option passed, and the options are returned with the message
    // set.
    if (options.paths.isEmpty())
        *error = QStringLiteral("no file or folder given (see --help)");
    return options;
}
