/*
 * Makes SIGTERM, SIGINT, SIGHUP and SIGQUIT unlink one registered path and then kill the process
 * with that same signal. The path sits in a static buffer guarded by a sig_atomic_t flag, which is
 * all the handler touches. StopSignalsHeld blocks these signals while a file is created and
 * registered.
 */
#include "signals.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace pcmdump {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Only async-signal-safe state: a fixed buffer guarded by a flag.
char pendingPath[PATH_MAX];
volatile std::sig_atomic_t pendingArmed = 0;

// Going back to the default action and raising again ends the process by this signal; the raise
// stays blocked until the handler returns.
void removePendingAndDie(int signalNumber)
{
    if (pendingArmed)
        ::unlink(pendingPath);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void installSignalHandling()
{
    struct sigaction action
    {};
    action.sa_handler = removePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (int stopSignal : kStopSignals)
        sigaction(stopSignal, &action, nullptr);
    // Ignored, these turn a write to a closed pipe or past the file size limit into an EPIPE or
    // EFBIG error.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void removeOnSignal(const std::string &path)
{
    // Disarmed before copying, so a signal mid-copy never unlinks a half-written path; a path too
    // long for the buffer stays unregistered.
    pendingArmed = 0;
    if (path.size() >= sizeof pendingPath)
        return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    pendingArmed = 1;
}

void forgetRemoveOnSignal() { pendingArmed = 0; }

StopSignalsHeld::StopSignalsHeld()
{
    sigset_t stops;
    sigemptyset(&stops);
    for (int stopSignal : kStopSignals)
        sigaddset(&stops, stopSignal);
    sigprocmask(SIG_BLOCK, &stops, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

} // namespace pcmdump
