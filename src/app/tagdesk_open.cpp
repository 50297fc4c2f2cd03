/*
 * Turns paths from the command line or a drop into actions. classifyPaths sorts them into an
 * OpenRequest, and openPaths reports the unusable ones, loads the library file, remembers folders
 * and imports music.
 */
#include "app/tagdesk.h"
#include "folders/musicfolders.h"
#include "folders/openrequest.h"
#include "table/problemlist.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <iostream>

namespace {

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // Non-local URLs are skipped.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

void Tagdesk::openPaths(const OpenRequest &request, const QString &activity)
{
    for (const QString &path : request.ignored) {
        std::cerr << "Not a library file, music folder or audio file: " << path.toLocal8Bit().constData() << std::endl;
        // A path that exists but is of no known kind gets a different reason from a missing one.
        // With no activity named, the source is reported as the command line.
        problems->add(activity.isEmpty() ? tr("Command Line") : activity, path,
                      QFileInfo::exists(path) ? tr("not a library file, music folder or audio file")
                                              : tr("file not found"));
    }
    if (!request.libraryFile.isEmpty())
        loadFile(request.libraryFile);
    // Folders join the music source; a single file is imported once.
    for (const QString &folder : request.folders)
        rememberMusicFolder(folder);
    if (request.importsMusic())
        importMusicPaths(request.folders + request.songFiles);
}

void Tagdesk::dragEnterEvent(QDragEnterEvent *event)
{
    const OpenRequest request = classifyPaths(localPaths(event->mimeData()));
    // The drag is accepted only if it carries something usable, so other drops are refused at the
    // cursor.
    if (request.importsMusic() || !request.libraryFile.isEmpty())
        event->acceptProposedAction();
}

void Tagdesk::dropEvent(QDropEvent *event)
{
    OpenRequest request = classifyPaths(localPaths(event->mimeData()));
    if (!request.importsMusic() && request.libraryFile.isEmpty())
        return;
    event->acceptProposedAction();
    // A dropped library file replaces the library, as Open File does.
    if (!request.libraryFile.isEmpty() && !askToSaveBeforeLoading())
        request.libraryFile.clear();
    // If the user cancels the save question, only the library file is dropped; folders and audio
    // files still import.
    openPaths(request, tr("Drag and Drop"));
}
