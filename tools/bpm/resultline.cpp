/*
 * Formats one FileResult as a text or CSV line and protects the path so it cannot break the line
 * or the columns. csvField and shownPath are the two escaping rules.
 */
#include "resultline.h"

#include <QStringList>

namespace {

bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QString csvField(QString text)
{
    // Text is quoted only when needed: a"b becomes "a""b" inside outer quotes, and a,b becomes
    // "a,b".
    if (!holdsLineBreak(text) && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString shownPath(const QString &path)
{
    // A backslash on its own leaves the path unquoted; it is doubled only inside the quoted form,
    // where the quotes signal that escapes must be undone.
    if (!holdsLineBreak(path) && !path.startsWith(QLatin1Char('"')))
        return path;
    QString escaped;
    for (const QChar c : path) {
        if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\') + c;
        else
            escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString resultLine(const FileResult &result, bool csv, bool withSource)
{
    const QString tagged = result.tagged ? QStringLiteral("tagged") : QString();
    if (csv) {
        QStringList fields{QString::number(result.bpm),
                           result.alternative ? QString::number(result.alternative) : QString(), csvField(result.path)};
        if (withSource)
            fields << tagged;
        fields << (result.firstBeat >= 0 ? QString::number(result.firstBeat, 'f', 3) : QString())
               << (result.confidence >= 0 ? QString::number(result.confidence, 'f', 2) : QString());
        return fields.join(QLatin1Char(','));
    }
    QString line = QStringLiteral("%1\t%2\t%3")
                       .arg(result.bpm)
                       .arg(result.alternative ? QString::number(result.alternative) : QStringLiteral("-"),
                            shownPath(result.path));
    return result.tagged ? line + QLatin1Char('\t') + tagged : line;
}

QString csvHeader(bool withSource)
{
    return withSource ? QStringLiteral("bpm,alternative,path,source,first_beat,confidence")
                      : QStringLiteral("bpm,alternative,path,first_beat,confidence");
}
