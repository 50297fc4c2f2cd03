/*
 * Walks a folder tree with an explicit stack of folders still to list, reading each with opendir
 * and readdir. Each entry is classified with lstat, so links are seen as links rather than
 * followed.
 */
#include "folderfiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

bool leadsToFolder(const QByteArray &path)
{
    struct stat target;
    // stat follows the link, so this is true only when the link's final target exists and is a
    // folder.
    return ::stat(path.constData(), &target) == 0 && S_ISDIR(target.st_mode);
}

} // namespace

QList<QByteArray> filesUnder(const QByteArray &folder)
{
    QList<QByteArray> files;
    std::vector<QByteArray> pending{folder.endsWith('/') ? folder.chopped(1) : folder};
    while (!pending.empty()) {
        const QByteArray current = pending.back();
        pending.pop_back();
        // The trailing slash was removed, so "/" becomes empty and is opened as "/"; its entries
        // then become "/name".
        DIR *listing = ::opendir(current.isEmpty() ? "/" : current.constData());
        if (!listing)
            continue;
        while (const dirent *entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            // ".", ".." and hidden entries.
            if (name.startsWith('.'))
                continue;
            const QByteArray path = current + '/' + name;
            struct stat status;
            if (::lstat(path.constData(), &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode))
                pending.push_back(path);
            else if (!S_ISLNK(status.st_mode) || !leadsToFolder(path))
                files << path;
        }
        ::closedir(listing);
    }
    return files;
}
