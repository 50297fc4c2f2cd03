/*
 * Small rules for reading iTunes values: converting the persistent ID, testing the Kind text,
 * deciding whether the iTunes BPM is taken, and turning a location URL into a local path.
 */
#include "library/itunesrules.h"
#include "library/bpmrange.h"

#include <QUrl>

QString persistentIDFromHex(const QString &hex)
{
    // The hex is parsed as an unsigned 64-bit number and written as a signed decimal, so an ID
    // with the top bit set gives a negative number.
    return QString::number(static_cast<qint64>(hex.toULongLong(nullptr, 16)));
}

bool kindIsAudioFile(const QString &kind) { return kind.contains(QLatin1String("audio file"), Qt::CaseInsensitive); }

bool kindIsProtected(const QString &kind) { return kind.contains(QLatin1String("Protected"), Qt::CaseInsensitive); }

bool takesItunesBpm(int currentBpm, bool locked, const QString &itunesBpm)
{
    // Text that is no number gives 0, which fails the range test.
    const float bpm = itunesBpm.toFloat();
    return currentBpm <= 0 && !locked && bpm >= lowestBpm && bpm <= highestBpm;
}

QString locationPath(const QString &location) { return QUrl(location).toLocalFile(); }
