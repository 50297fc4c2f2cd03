#pragma once

#include <csignal>
#include <string>

namespace pcmdump {

// Stop signals delete the registered file before the process dies; a full
// pipe or a file size limit becomes a write error instead of a silent death.
void installSignalHandling();

// The file a stop signal deletes: one at a time, the last registration wins.
void removeOnSignal(const std::string &path);
void forgetRemoveOnSignal();

// Holds the stop signals back while it lives, so that a file named and then
// registered is never left behind by a stop that comes in between.
class StopSignalsHeld
{
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld &) = delete;
    StopSignalsHeld &operator=(const StopSignalsHeld &) = delete;

private:
    sigset_t previous_;
};

} // namespace pcmdump
