/*
 * Keeps the list of music folders in QSettings. rememberMusicFolder stores each folder as a
 * cleaned absolute path and adds it only once.
 */
#include "folders/musicfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString foldersKey = QStringLiteral("musicFolders");

} // namespace

QStringList rememberedMusicFolders() { return QSettings().value(foldersKey).toStringList(); }

void rememberMusicFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList folders = rememberedMusicFolders();
    // The match is exact text, so "/m/a/" and "/m/a" count as the same folder after cleanPath.
    if (folders.contains(path))
        return;
    folders << path;
    QSettings().setValue(foldersKey, folders);
}
