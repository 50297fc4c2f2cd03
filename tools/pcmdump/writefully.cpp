/*
 * Loops write or pwrite until every byte is out, moving the pointer and offset by each partial
 * count.
 */
#include "writefully.h"

#include <cerrno>
#include <unistd.h>

namespace pcmdump {

bool writeFully(int fd, const unsigned char *data, std::size_t size, off_t offset, bool positioned)
{
    while (size > 0) {
        const ssize_t written = positioned ? ::pwrite(fd, data, size, offset) : ::write(fd, data, size);
        if (written < 0) {
            // Interrupted before anything was written, so the same call is retried.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A zero return would loop forever, so it is reported as ENOSPC.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

} // namespace pcmdump
