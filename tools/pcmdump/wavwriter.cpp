/*
 * Streams PCM into a WAV file through a 1 MiB buffer that begins with a placeholder header,
 * writing the buffer out whenever it fills. finish() writes the rest and then overwrites the
 * header at offset 0 with the final data size. The first failure is kept in error_ and makes every
 * later append() and finish() return false.
 */
#include "wavwriter.h"

#include "writefully.h"

#include <cerrno>
#include <cstring>

namespace pcmdump {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

} // namespace

WavWriter::WavWriter(int fd, std::uint32_t maxDataBytes) : fd_(fd), maxDataBytes_(maxDataBytes)
{
    buffer_.reserve(kBufferSize);
    // Placeholder header; finish() writes the real sizes over it.
    const WavHeader header = wavHeader(0);
    buffer_.insert(buffer_.end(), header.begin(), header.end());
}

bool WavWriter::append(const unsigned char *data, std::size_t size)
{
    if (!error_.empty())
        return false;
    // dataBytes_ never exceeds maxDataBytes_, so the subtraction cannot wrap: with a limit of 100
    // and 90 taken, 11 more bytes are refused and 10 accepted.
    if (size > maxDataBytes_ - dataBytes_) {
        error_ = "audio too long for a WAV file (over " + std::to_string(maxDataBytes_) + " bytes of PCM)";
        return false;
    }
    dataBytes_ += static_cast<std::uint32_t>(size);
    buffer_.insert(buffer_.end(), data, data + size);
    return buffer_.size() < kBufferSize || flush();
}

bool WavWriter::finish()
{
    if (!error_.empty() || !flush())
        return false;
    const WavHeader header = wavHeader(dataBytes_);
    // Positioned at 0, so the descriptor's own offset stays at the end of the data.
    if (!writeFully(fd_, header.data(), header.size(), 0, true))
        return fail("cannot write WAV header", errno);
    return true;
}

bool WavWriter::flush()
{
    if (!writeFully(fd_, buffer_.data(), buffer_.size(), 0, false))
        return fail("cannot write WAV file", errno);
    buffer_.clear();
    return true;
}

bool WavWriter::fail(const std::string &what, int errorNumber)
{
    error_ = what + ": " + std::strerror(errorNumber);
    return false;
}

} // namespace pcmdump
