/*
 * Creates a temporary WAV file in a directory. It first tries an unnamed O_TMPFILE file that gets
 * a random name only when published; otherwise it opens a random name with O_EXCL from the start.
 * Any name it holds is registered with the signal handling, so a stop signal deletes it. The
 * destructor closes the descriptor and unlinks the name unless keep() was called. The expected
 * order is create(), then publish(), then keep() once the file should outlive the object.
 */
#include "tempwav.h"

#include "signals.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <utility>

namespace pcmdump {

namespace {

constexpr int kNameAttempts = 100;

std::uint64_t randomNumber()
{
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
}

// Offers fresh random names in the directory to claim() until it takes one.
// False, with errno saying why, when claim() fails for another reason than
// the name being taken, or when every name offered was taken.
template <typename Claim>
bool claimFreshName(const std::string &directory, Claim claim)
{
    // Relies on claim leaving errno from its failed open or linkat: EEXIST means the name was
    // taken and another is tried.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        if (claim(directory + "/" + wavFileName(randomNumber())))
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

} // namespace

std::string tempDirectory(const char *tmpdir, const std::string &workingDirectory)
{
    std::string directory = (tmpdir && *tmpdir) ? tmpdir : "/tmp";
    // A relative directory is placed under workingDirectory and trailing slashes are dropped, but
    // a lone "/" stays: "tmp//" under "/w" becomes "/w/tmp".
    if (directory.front() != '/')
        directory = workingDirectory + "/" + directory;
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

std::string wavFileName(std::uint64_t random)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::uint64_t alphabetSize = sizeof alphabet - 1;
    std::string name = "pcmdump-";
    // Six base-62 digits of random, least significant first: 0 gives pcmdump-AAAAAA.wav; 63 gives
    // 63 % 62 = 1, then 63 / 62 = 1, so pcmdump-BBAAAA.wav.
    for (int i = 0; i < 6; ++i) {
        name += alphabet[random % alphabetSize];
        random /= alphabetSize;
    }
    return name + ".wav";
}

TempWavFile::TempWavFile(std::string directory) : directory_(std::move(directory)) {}

TempWavFile::~TempWavFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    // A nameless file that was never published has no path; closing its descriptor is enough to
    // drop it.
    if (!kept_ && !path_.empty()) {
        ::unlink(path_.c_str());
        forgetRemoveOnSignal();
    }
}

// Only openNamed sets error: a failed O_TMPFILE open, or one without /proc, quietly falls back to
// a named file.
bool TempWavFile::create(std::string &error) { return openNameless() || openNamed(error); }

bool TempWavFile::openNameless()
{
    const int fd = ::open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Naming it later goes through /proc; without /proc use a named file from the start.
    if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    nameless_ = true;
    return true;
}

bool TempWavFile::openNamed(std::string &error)
{
    // Stop signals stay blocked from the open until setPath has registered the name, so a stop in
    // between cannot leave the file behind.
    const StopSignalsHeld held;
    const bool created = claimFreshName(directory_, [this](const std::string &candidate) {
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        fd_ = fd;
        setPath(candidate);
        return true;
    });
    if (!created)
        error = failure("cannot create a WAV file in", errno);
    return created;
}

bool TempWavFile::publish(std::string &error)
{
    if (nameless_ && !linkName(error))
        return false;
    // fd_ becomes -1 before the close so the destructor never closes it again; a failing close is
    // reported as a failed write.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        error = failure("cannot write a WAV file in", errno);
        return false;
    }
    return true;
}

bool TempWavFile::linkName(std::string &error)
{
    const std::string source = "/proc/self/fd/" + std::to_string(fd_);
    const StopSignalsHeld held;
    const bool linked = claimFreshName(directory_, [&](const std::string &candidate) {
        // Linking the /proc/self/fd entry with AT_SYMLINK_FOLLOW gives the open, unnamed file a
        // name; a taken candidate fails with EEXIST and another is tried.
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return false;
        setPath(candidate);
        return true;
    });
    if (!linked)
        error = failure("cannot name a WAV file in", errno);
    return linked;
}

void TempWavFile::keep()
{
    kept_ = true;
    // Also drops the signal registration, so a later stop leaves the published file in place.
    forgetRemoveOnSignal();
}

void TempWavFile::setPath(const std::string &path)
{
    path_ = path;
    removeOnSignal(path_);
}

std::string TempWavFile::failure(const std::string &what, int errorNumber) const
{
    return what + " " + directory_ + ": " + std::strerror(errorNumber);
}

} // namespace pcmdump
