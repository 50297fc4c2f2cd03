/*
 * Helpers for folder scans: which files are taken, the stable ID made from a path, and a fallback
 * title.
 */
#include "folders/songfile.h"
#include "tags/audioformats.h"

#include <QCryptographicHash>
#include <QFileInfo>

bool isSongFileName(const QByteArray &fileName)
{
    const AudioFormat *format = audioFormatOf(fileName);
    return format && format->imported();
}

QString folderPersistentIDHex(const QByteArray &canonicalPath)
{
    const QByteArray digest = QCryptographicHash::hash(canonicalPath, QCryptographicHash::Sha256);
    // 8 of the 32 digest bytes give the 16 hex digits.
    return QString::fromLatin1(digest.left(8).toHex().toUpper());
}

// completeBaseName drops only the last extension, so "Song.live.mp3" gives "Song.live".
QString titleFromFileName(const QString &path) { return QFileInfo(path).completeBaseName(); }
