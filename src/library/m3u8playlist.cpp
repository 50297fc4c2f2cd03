/*
 * Turns song records into an extended M3U playlist in UTF-8 and saves it. playlistSong resolves a
 * record's location to a local absolute path and notes whether a regular file is there.
 * m3u8Playlist then writes one #EXTINF line and one path line per song, leaving out and counting
 * the songs that cannot be written. playlistSummary puts those counts into one sentence, and
 * savePlaylistFile writes the bytes through a replacement file.
 */
#include "library/m3u8playlist.h"
#include "library/dbelement.h"
#include "library/filereplacement.h"
#include "library/itunesroot.h"
#include "library/songlocation.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A tag's text on the one #EXTINF line it has.
QString oneLine(QString text)
{
    // Line breaks become spaces rather than being dropped, so the words on either side stay apart.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.trimmed();
}

QString displayName(const PlaylistSong &song)
{
    const QString artist = oneLine(song.artist);
    const QString title = oneLine(song.title);
    // With one part missing, no stray " - " is written; with both missing the name is empty.
    if (artist.isEmpty())
        return title;
    if (title.isEmpty())
        return artist;
    return artist + QStringLiteral(" - ") + title;
}

QString pathLine(const QString &songPath, const QString &folder)
{
    const QString path = QDir::cleanPath(songPath);
    const QString base = QDir::cleanPath(folder);
    // Cleaning and the added slash make folder "/music" turn "/music/a/b.mp3" into "a/b.mp3" while
    // "/musicx/c.mp3" stays absolute.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return path;
    const QString relative = path.mid(prefix.size());
    // A line starting with "#" would be read as a comment.
    return relative.startsWith(QLatin1Char('#')) ? QStringLiteral("./") + relative : relative;
}

} // namespace

PlaylistSong playlistSong(const DBelement &record, const ItunesRootMap &roots)
{
    PlaylistSong song;
    const QString path = localSongPath(record.text(SongField::Location), roots);
    if (!path.isEmpty()) {
        // When the location gives no local path, path stays empty and fileFound keeps its default.
        const QFileInfo file(path);
        song.path = file.absoluteFilePath();
        // isFile follows links and is false for a folder or a missing file; m3u8Playlist counts
        // such songs in withoutFile.
        song.fileFound = file.isFile();
    }
    song.artist = record.text(SongField::Artist);
    song.title = record.text(SongField::Title);
    // Without a length, seconds keeps its default; m3u8Playlist writes any negative value as -1,
    // the EXTINF mark for an unknown duration.
    if (record.isSet(SongField::Length))
        song.seconds = record.lengthSeconds();
    return song;
}

M3u8Playlist m3u8Playlist(const std::vector<PlaylistSong> &songs, const QString &folder)
{
    M3u8Playlist playlist;
    QString text = QStringLiteral("#EXTM3U\n");
    for (const PlaylistSong &song : songs) {
        if (!song.fileFound) {
            ++playlist.withoutFile;
            continue;
        }
        // Such a path would break into two playlist lines, so the song is counted and left out
        // rather than altered.
        if (holdsLineBreak(song.path)) {
            ++playlist.lineBreakInName;
            continue;
        }
        // The two-argument arg fills %2 and %3 in one pass, so a "%" followed by a digit inside a
        // name is not taken for a placeholder.
        text += QStringLiteral("#EXTINF:%1,%2\n%3\n")
                    .arg(song.seconds >= 0 ? song.seconds : -1)
                    .arg(displayName(song), pathLine(song.path, folder));
        ++playlist.written;
    }
    playlist.text = text.toUtf8();
    return playlist;
}

QString playlistSummary(const M3u8Playlist &playlist)
{
    QString summary = playlist.written == 1 ? QStringLiteral("Playlist written: 1 song")
                                            : QStringLiteral("Playlist written: %1 songs").arg(playlist.written);
    if (playlist.withoutFile > 0)
        summary += QStringLiteral(", %1 left out (no file)").arg(playlist.withoutFile);
    if (playlist.lineBreakInName > 0)
        summary += QStringLiteral(", %1 left out (line break in the file name)").arg(playlist.lineBreakInName);
    return summary;
}

bool savePlaylistFile(const QString &fileName, const QByteArray &text, QString *error)
{
    // Checked before writing, so the message can tell whether an old playlist was there to
    // survive.
    const bool existed = QFileInfo::exists(fileName);
    const QString why = writeReplacement(fileName, text);
    if (why.isEmpty())
        return true;
    *error = why + (existed ? QStringLiteral("; the file is as it was") : QStringLiteral("; nothing was written"));
    return false;
}
