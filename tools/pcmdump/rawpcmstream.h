#pragma once

#include "pcmsink.h"

#include <cstdint>
#include <string>

namespace pcmdump {

// Writes a stretch of the PCM, bare, to a file descriptor (a pipe to the
// player): skipBytes are dropped first, and the stream is full after
// maxBytes. The descriptor stays owned by the caller.
class RawPcmStream : public PcmSink
{
public:
    RawPcmStream(int fd, std::uint64_t skipBytes, std::uint64_t maxBytes);

    bool append(const unsigned char *data, std::size_t size) override;
    const std::string &error() const override { return error_; }

    bool full() const { return written_ >= maxBytes_; }
    std::uint64_t bytesWritten() const { return written_; }

private:
    int fd_;
    std::uint64_t skip_;
    std::uint64_t maxBytes_;
    std::uint64_t written_ = 0;
    std::string error_;
};

// The byte count of a whole number of output frames nearest to seconds.
std::uint64_t bytesForSeconds(double seconds);

} // namespace pcmdump
