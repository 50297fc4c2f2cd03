#pragma once

#include <cstddef>
#include <sys/types.h>

namespace pcmdump {

// Writes all of data despite short writes and interrupted calls, at offset
// when positioned, else where the descriptor stands; errno says why it failed.
bool writeFully(int fd, const unsigned char *data, std::size_t size, off_t offset, bool positioned);

} // namespace pcmdump
