/*
 * Writes converted PCM to a descriptor after dropping the first skip_ bytes, and stops at
 * maxBytes_, however many append calls the data arrives in.
 */
#include "rawpcmstream.h"

#include "wavformat.h"
#include "writefully.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace pcmdump {

RawPcmStream::RawPcmStream(int fd, std::uint64_t skipBytes, std::uint64_t maxBytes)
    : fd_(fd), skip_(skipBytes), maxBytes_(maxBytes)
{}

bool RawPcmStream::append(const unsigned char *data, std::size_t size)
{
    // Skipping spans calls: with 10 bytes left to skip, a 4-byte chunk is dropped whole and 6
    // remain.
    const std::size_t skipped = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, size));
    skip_ -= skipped;
    data += skipped;
    size -= skipped;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, maxBytes_ - written_));
    if (wanted > 0 && !writeFully(fd_, data, wanted, 0, false)) {
        error_ = std::string("cannot write to standard output: ") + std::strerror(errno);
        return false;
    }
    written_ += wanted;
    return !full();
}

std::uint64_t bytesForSeconds(double seconds)
{
    // Zero, negative values and NaN give 0; otherwise the time is rounded to whole frames.
    if (!(seconds > 0))
        return 0;
    return static_cast<std::uint64_t>(std::llround(seconds * kSampleRate)) * kBytesPerFrame;
}

} // namespace pcmdump
