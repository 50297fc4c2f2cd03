#pragma once

#include <QByteArray>
#include <QList>

// The paths, as the file system has them, of the entries under a folder and
// its subfolders that are not folders: regular files, FIFOs, devices and
// links to any of these or to nothing. Hidden entries are passed over, links
// to folders are not followed, and a subfolder that cannot be opened is left
// out. In no order.
QList<QByteArray> filesUnder(const QByteArray &folder);
