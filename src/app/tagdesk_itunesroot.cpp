/*
 * Maps the music folder named in the source library file to a folder on this computer.
 * currentItunesRoot reads that folder name from the file. During BeatFind, askForItunesRoot asks
 * at most once a run, and only for a song under that root that has no mapping yet.
 * whereItunesSongsAre lets the user set or change the mapping at any time.
 */
#include "app/tagdesk.h"
#include "itunes/itunesimportrun.h"
#include "library/itunesroot.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QString currentItunesRoot()
{
    QFile file(itunesLibraryFileName());
    // A file that cannot be opened gives an empty root.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return itunesMusicFolder(&file);
}

} // namespace

bool Tagdesk::askForItunesRoot(const QString &songPath)
{
    if (itunesRootAsked)
        return false;
    // Asked once a run, only for a song under the library's root that no
    // remembered folder maps yet.
    const QString root = currentItunesRoot();
    // The code takes a path that mapItunesRoot changes to lie under the root.
    const bool underRoot = mapItunesRoot(songPath, root, QStringLiteral("/")) != songPath;
    if (!underRoot || !mappedRootFolder(root).isEmpty())
        return false;
    // Set before the dialog, so cancelling it still uses up this run's one question.
    itunesRootAsked = true;
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Where is the iTunes music folder \"%1\" on this computer?").arg(root), QDir::homePath());
    // Returns true only when a folder was chosen, which ends BeatFind's search loop.
    if (folder.isEmpty())
        return false;
    rememberRootFolder(root, folder);
    return true;
}

void Tagdesk::whereItunesSongsAre()
{
    const QString root = currentItunesRoot();
    // Empty also when the library file could not be opened.
    if (root.isEmpty()) {
        QMessageBox::information(
            nullptr, tr("Where iTunes Songs Are"),
            tr("The iTunes library file \"%1\" names no music folder.").arg(itunesLibraryFileName()));
        return;
    }
    const QString current = mappedRootFolder(root);
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Where is the iTunes music folder \"%1\" on this computer?").arg(root),
        current.isEmpty() ? QDir::homePath() : current);
    if (!folder.isEmpty())
        rememberRootFolder(root, folder);
}
