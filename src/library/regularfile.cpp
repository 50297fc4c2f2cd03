/*
 * Opens a file only when it is a regular file and puts size limits into words.
 * openRegularFileDescriptor opens first and checks the type on the open descriptor, so the check
 * concerns the very file that will be read. openRegularFile adds a size cap and hands the
 * descriptor to a QFile. songFileProblem only looks at the status and opens nothing.
 */
#include "library/regularfile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileDescriptor openRegularFileDescriptor(const QByteArray &nativePath)
{
    RegularFileDescriptor opened;
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return opened;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        opened.notRegular = true;
        return opened;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.fd = fd;
    opened.size = status.st_size;
    return opened;
}

bool openRegularFile(QFile &file, const QString &path, qint64 maxBytes, QString *problem)
{
    problem->clear();
    const RegularFileDescriptor opened = openRegularFileDescriptor(QFile::encodeName(path));
    // The problem is set before the descriptor test: a non-regular path fails with a reason, and a
    // missing or unreadable one fails with the problem empty.
    if (opened.notRegular)
        *problem = QStringLiteral("it is not a regular file");
    if (opened.fd < 0)
        return false;
    if (opened.size > maxBytes) {
        ::close(opened.fd);
        *problem = QStringLiteral("it is larger than %1").arg(byteLimitText(maxBytes));
        return false;
    }
    file.setFileName(path);
    // When this open succeeds the QFile owns the descriptor and closes it; when it fails, the
    // descriptor is closed here.
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return false;
    }
    return true;
}

QString songFileProblem(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("the song has no file");
    struct stat status;
    // stat follows links, so a link to a regular file passes.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? QStringLiteral("file not found")
                                                   : QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("it is a folder, not a file");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("it is not a regular file");
    return QString();
}

QString byteLimitText(qint64 bytes)
{
    // Only exact multiples take a larger unit: 1.5 GiB shows as "1536 MiB", and 1000 stays "1000
    // bytes".
    if (bytes >= (qint64(1) << 30) && bytes % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(bytes >> 30);
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}
