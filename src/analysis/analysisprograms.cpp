/*
 * Resolves the converter and analyser helpers relative to the running executable, and starts the
 * converter on one song through QProcess.
 */
#include "analysis/analysisprograms.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

QString analysisProgramPath(const QString &name, const QString &programDir)
{
    const QString installed = programDir + QStringLiteral("/../libexec/velmorasync/") + name;
    const QString beside = programDir + QStringLiteral("/../Resources/") + name;
    const QFileInfo installedInfo(installed);
    // A directory, or a file without execute permission, at the installed path falls through to
    // the Resources path, which is returned unchecked.
    return installedInfo.isFile() && installedInfo.isExecutable() ? installed : beside;
}

QString analysisProgramPath(const QString &name)
{
    return analysisProgramPath(name, QCoreApplication::applicationDirPath());
}

QString defaultConverterPath() { return analysisProgramPath(QStringLiteral("pcmdump")); }

void startConverter(QProcess &process, const QString &converterPath, const QString &songPath)
{
    // The song path goes in as a single argument with no shell, so spaces or quotes in it need no
    // escaping.
    process.start(converterPath, {songPath});
}

QString defaultAnalyserPath() { return analysisProgramPath(QStringLiteral("beatfind")); }
