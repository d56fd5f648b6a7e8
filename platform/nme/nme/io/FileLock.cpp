/*
 * Takes an exclusive flock on the folder holding a path and keeps that folder's descriptor open
 * for the object's lifetime, so the lock lasts until destruction. The lock is tried without
 * blocking and retried on a short poll until it is free or a deadline passes.
 */
#include "nme/io/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>

#include "rt/Error.h"

namespace nme::io {

namespace {
// A save holds the lock for milliseconds; this is far past any.
constexpr auto kLongestWait = std::chrono::seconds(5);
// The sleep between tries while another holder keeps the lock; a full wait is about 2500 tries.
constexpr auto kPoll = std::chrono::milliseconds(2);
}  // namespace

FileLock::FileLock(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened leaves _fd at -1, so held() is false and the caller goes on
    // unlocked.
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        // A signal that interrupts the try is retried at once and does not count as the lock being
        // busy.
        if (err == EINTR) continue;
        // Any other error, or the lock still busy at the deadline, closes the descriptor before
        // throwing, so _fd stays -1.
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            throw rt::Error("Cannot lock the folder \"" + folder + "\": " +
                            (err == EWOULDBLOCK ? std::string("another program keeps it locked") : std::strerror(err)));
        }
        std::this_thread::sleep_for(kPoll);
    }
    _fd = fd;
}

FileLock::~FileLock() {
    if (_fd >= 0) ::close(_fd);  // closing releases the lock
}

}  // namespace nme::io
