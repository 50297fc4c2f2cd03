/*
 * Turns the paths given into batch entries: a file stays one entry, a folder becomes every
 * audio-suffixed file beneath it, sorted by path, and each entry carries a problem text that is
 * empty when the file can be analysed. fileProblem tries a non-blocking open first and only asks
 * QFileInfo to word the reason when that fails. Folder listings go by native bytes, so a name that
 * does not come back unchanged through text still gets an entry, with notTextNameProblem.
 */
#include "audiofiles.h"

#include "folderfiles.h"

#include "library/regularfile.h"
#include "tags/audioformats.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <unistd.h>

bool hasAudioSuffix(const QString &fileName) { return audioFormatOf(fileName) != nullptr; }

QString fileProblem(const QString &path)
{
    // Opened without blocking and judged by what was opened: reading a FIFO
    // or a device would wait forever or never end.
    const RegularFileDescriptor opened = openRegularFileDescriptor(QFile::encodeName(path));
    // The descriptor only proves the file opens; it is closed at once and the analysis opens the
    // file again later.
    if (opened.fd >= 0) {
        ::close(opened.fd);
        return QString();
    }
    if (opened.notRegular)
        return QStringLiteral("not a regular file");
    const QFileInfo info(path);
    // A dangling symlink does not exist by QFileInfo's reckoning but is still a link, hence the
    // separate wording.
    if (!info.exists())
        return info.isSymLink() ? QStringLiteral("a link to nothing") : QStringLiteral("no such file or folder");
    if (!info.isReadable())
        return QStringLiteral("cannot be read (permission denied)");
    return QStringLiteral("cannot be opened");
}

const QString notTextNameProblem = QStringLiteral("its name is not valid UTF-8");

// Decoding and re-encoding leaves valid UTF-8 bytes as they were, so any difference marks a name
// that text cannot carry.
bool isTextName(const QByteArray &nativePath) { return QFile::encodeName(QFile::decodeName(nativePath)) == nativePath; }

namespace {

QList<BatchEntry> folderEntries(const QString &folder)
{
    QList<BatchEntry> entries;
    // Listed by their bytes: a name that is not valid UTF-8 is refused with
    // its reason, not left out without a word.
    for (const QByteArray &nativePath : filesUnder(QFile::encodeName(folder))) {
        const QString path = QFile::decodeName(nativePath);
        if (!hasAudioSuffix(path))
            continue;
        // Checked now to report early; BpmBatch asks fileProblem again just before the file's
        // turn.
        entries.append({path, isTextName(nativePath) ? fileProblem(path) : notTextNameProblem});
    }
    std::sort(entries.begin(), entries.end(), [](const BatchEntry &a, const BatchEntry &b) { return a.path < b.path; });
    // One entry naming the folder, so an empty folder is reported rather than silently giving no
    // lines.
    if (entries.isEmpty())
        entries.append({folder, QStringLiteral("a folder without audio files")});
    return entries;
}

} // namespace

QList<BatchEntry> batchEntries(const QStringList &paths, const QSet<QString> &undecodablePaths)
{
    QList<BatchEntry> entries;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (undecodablePaths.contains(path)) {
            entries.append({path, notTextNameProblem});
        } else if (info.isDir()) {
            // Listing a folder's contents needs both read and search (execute) permission.
            if (!info.isReadable() || !info.isExecutable())
                entries.append({path, QStringLiteral("a folder that cannot be read (permission denied)")});
            else
                entries.append(folderEntries(path));
        } else {
            entries.append({path, fileProblem(path)});
        }
    }
    return entries;
}
