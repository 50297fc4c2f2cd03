#pragma once

#include <cstddef>
#include <string>

namespace pcmdump {

// Where converted PCM in the output format goes: a WAV file or a stream.
class PcmSink
{
public:
    virtual ~PcmSink() = default;
    // False when the sink takes no more; error() says why, and is empty when
    // the sink simply has all it wanted.
    virtual bool append(const unsigned char *data, std::size_t size) = 0;
    virtual const std::string &error() const = 0;
};

} // namespace pcmdump
