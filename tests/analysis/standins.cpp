#include "standins.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Copies its input to wav/NAME.wav and prints the Location, BitRate and SampleRate lines that a
// converter's report is read from.
const QString StandIns::copyingConverter = QStringLiteral("wav=$(wav_for \"$1\")\n"
                                                          "cp \"$1\" \"$wav\"\n"
                                                          "report \"$wav\" 1411 44100\n");

const QString StandIns::printingAnalyser = QStringLiteral("cat \"$1\"\n");

StandIns::StandIns()
{
    // Both folders must exist before any script runs: the default converter writes into wav, and
    // addSong writes into songs.
    QDir(dir.path()).mkpath(QStringLiteral("wav"));
    QDir(dir.path()).mkpath(QStringLiteral("songs"));
    setConverter(copyingConverter);
    setAnalyser(printingAnalyser);
}

void StandIns::setConverter(const QString &body) { writeScript(converterPath(), QStringLiteral("convert"), body); }

void StandIns::setAnalyser(const QString &body) { writeScript(analyserPath(), QStringLiteral("analyse"), body); }

void StandIns::writeScript(const QString &path, const QString &logWord, const QString &body)
{
    // arg fills %1 and %2 before the body is appended, so a % in a body is never taken for a
    // placeholder. The %2 turns the log line into "convert PATH" or "analyse PATH". wait_for
    // sleeps 0.05 s up to 400 times, which is 20 s in all.
    const QString script =
        QStringLiteral("#!/bin/sh\n"
                       "DIR='%1'\n"
                       "WAVDIR=\"$DIR/wav\"\n"
                       "printf '%2 %s\\n' \"$1\" >> \"$DIR/calls\"\n"
                       "wav_for() { printf '%s/%s.wav' \"$WAVDIR\" \"$(basename \"$1\")\"; }\n"
                       "report() { printf 'Location: %s\\nBitRate: %s\\nSampleRate: %s\\n' \"$1\" \"$2\" \"$3\"; }\n"
                       "reach() { : > \"$DIR/reached-$1\"; }\n"
                       "wait_for() {\n"
                       "  i=0\n"
                       "  while [ ! -e \"$DIR/$1\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
                       "}\n")
            .arg(dir.path(), logWord)
        + body;
    QFile file(path);
    // QVERIFY returns from this void helper when the open fails, so the test is marked failed and
    // no script is written.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(script.toLocal8Bit());
    file.close();
    // Owner-only read, write and execute; the run could not start the script without the execute
    // bit.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString StandIns::addSong(const QString &name, const QByteArray &contents)
{
    const QString path = dir.filePath(QStringLiteral("songs/") + name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    return path;
}

QStringList StandIns::wavFiles() const { return QDir(wavDir()).entryList(QDir::Files); }

QStringList StandIns::calls() const
{
    QFile file(dir.filePath(QStringLiteral("calls")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The log is read afresh on every call; SkipEmptyParts drops the empty piece after the final
    // newline.
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList StandIns::callKinds() const
{
    QStringList kinds;
    // section keeps the text before the first blank, so "convert /tmp/x/songs/a.mp3" gives
    // "convert".
    for (const QString &call : calls())
        kinds << call.section(QLatin1Char(' '), 0, 0);
    return kinds;
}

void StandIns::release(const QString &name)
{
    QFile go(dir.filePath(name));
    // Only the file's existence matters: an empty file is enough for wait_for to return.
    go.open(QIODevice::WriteOnly);
}

bool StandIns::reached(const QString &name) const
{
    return QFile::exists(dir.filePath(QStringLiteral("reached-") + name));
}
