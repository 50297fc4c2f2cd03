/*
 * Writes songs as an M3U8 playlist. exportPlaylist asks for a file for the songs now shown.
 * writePlaylist, also used for saved lists, builds the entries from the store, records songs whose
 * files are missing as problems, and saves the text, filling a summary either way.
 */
#include "app/messagetimes.h"
#include "app/tagdesk.h"
#include "library/globals.h"
#include "library/itunesroot.h"
#include "library/m3u8playlist.h"
#include "library/regularfile.h"
#include "library/songstore.h"
#include "table/problemlist.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {

const QString playlistFolderKey = QStringLiteral("playlistFolder");

// The library's name in the folder the last playlist went to, else beside
// the library file, else at home.
QString proposedPlaylistPath()
{
    // Example: with library /music/Dance.xml and no remembered folder that still exists, the
    // proposal is /music/Dance.m3u8. With no library file, it is Playlist.m3u8 in the home folder.
    const QFileInfo library(currentFileName);
    const QString name = currentFileName.isEmpty() ? QStringLiteral("Playlist") : library.completeBaseName();
    QString folder = QSettings().value(playlistFolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = currentFileName.isEmpty() ? QDir::homePath() : library.absolutePath();
    return QDir(folder).filePath(name + QStringLiteral(".m3u8"));
}

} // namespace

void Tagdesk::exportPlaylist()
{
    QFileDialog dialog(this, tr("Export Playlist"), proposedPlaylistPath(), tr("M3U8 playlists (*.m3u8)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("m3u8"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    QString summary;
    if (!writePlaylist(fileName, shownSongKeys(), &summary)) {
        QMessageBox::critical(nullptr, tr("Export Playlist"), summary, QMessageBox::Ok);
        return;
    }
    // The folder is remembered only after a successful write, so a failed target does not become
    // the next proposal.
    QSettings().setValue(playlistFolderKey, QFileInfo(fileName).absolutePath());
    statusbar->showMessage(summary, summaryMessageMs);
}

bool Tagdesk::writePlaylist(const QString &fileName, const std::vector<std::string> &keys, QString *summary)
{
    std::vector<PlaylistSong> songs;
    const SongStore &store = SongStore::library();
    // Read once: the settings would be read for every song otherwise.
    const ItunesRootMap roots;
    for (const std::string &key : keys) {
        const DBelement *record = store.find(key);
        // Keys no longer in the store are skipped without a problem entry.
        if (!record)
            continue;
        songs.push_back(playlistSong(*record, roots));
        const PlaylistSong &song = songs.back();
        // A song whose file isn't found is still written, but is also listed as a problem under
        // its path or, when it has none, its title.
        if (!song.fileFound)
            problems->add(actionExport_Playlist->text(), song.path.isEmpty() ? song.title : song.path,
                          songFileProblem(song.path));
    }
    const M3u8Playlist playlist = m3u8Playlist(songs, QFileInfo(fileName).absolutePath());
    QString error;
    // Only saving the file makes this return false; the result tells callers whether the summary
    // is an error or a report.
    if (!savePlaylistFile(fileName, playlist.text, &error)) {
        *summary = tr("The playlist could not be written to \"%1\": %2").arg(fileName, error);
        return false;
    }
    *summary = playlistSummary(playlist);
    return true;
}
