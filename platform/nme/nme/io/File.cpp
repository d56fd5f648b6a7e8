/*
 * Reads files, replaces them atomically and tidies up after them on POSIX. saveContent writes the
 * new content to a uniquely named temporary beside the target, flushes it and renames it over the
 * target, so the target name points at either the old file or the complete new one.
 * removeStaleTemporaries scans the target's folder for that file's temporaries, recognized by
 * name, and deletes those whose writing process is gone or that are over an hour old. Read and
 * save errors are thrown as rt::Error carrying the path and the system's reason.
 */
#include "nme/io/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "nme/io/InputFile.h"
#include "rt/Error.h"

namespace nme::io {

namespace {
// The message takes the form of what was attempted, the quoted path, then the reason, e.g. Cannot
// write "a.txt": Permission denied.
[[noreturn]] void fail(const std::string& what, const std::string& path, const std::string& reason) {
    throw rt::Error(what + " \"" + path + "\": " + reason);
}
[[noreturn]] void fail(const std::string& what, const std::string& path, int err) { fail(what, path, std::strerror(err)); }

// saveContent's temporaries are named "<file>.tmp-<pid>-<n>".
constexpr std::string_view kTemporaryMark = ".tmp-";

// The PID plus a per-process counter keeps names distinct across processes and across saves within
// one process. Example: "save.dat" saved by PID 4211 with counter 7 gives "save.dat.tmp-4211-7".
std::string temporaryName(const std::string& path, unsigned n) {
    return path + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(n);
}

// Digits only, 1 to 10 of them, as std::to_string writes a pid_t or an unsigned.
std::optional<std::uint64_t> number(std::string_view s) {
    // At most ten digits keep v below 10^10, well within 64 bits, so the loop cannot overflow.
    if (s.empty() || s.size() > 10 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) v = v * 10 + std::uint64_t(c - '0');
    return v;
}

// The writer's PID when `name` is one of the temporaries of the file named `file`.
std::optional<pid_t> writerOf(std::string_view name, const std::string& file) {
    const std::string prefix = file + std::string(kTemporaryMark);
    // The prefix includes the whole file name, so only that file's temporaries match: "a.txt"
    // matches "a.txt.tmp-1-2" but not "ba.txt.tmp-1-2".
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    name.remove_prefix(prefix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    // The rest must be digits, one dash, then digits. "9-3-1" fails because the counter part "3-1"
    // is not all digits; "." and ".." fail the prefix test.
    const auto pid = number(name.substr(0, dash)), n = number(name.substr(dash + 1));
    // PID 0 is refused because kill(0, 0) addresses the caller's process group rather than a
    // single process. The range checks keep the cast below exact.
    if (!pid || !n || *pid == 0 || *pid > std::uint64_t(std::numeric_limits<pid_t>::max()) ||
        *n > std::numeric_limits<unsigned>::max())
        return std::nullopt;
    return pid_t(*pid);
}

// A save takes milliseconds; a temporary this old is a leftover whatever process has its PID now.
constexpr ::time_t kLeftoverAfterSeconds = 3600;

}  // namespace

// An empty path gives false without a system call. Any stat failure, permission errors included,
// also reads as absent.
bool File::exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string File::getContent(const std::string& path, std::size_t maxBytes) {
    InputFile file;
    std::string error;
    if (!file.open(path, error)) fail("Cannot read", path, error);
    // The buffer is sized to the smaller of the file's size and maxBytes, so a large file is cut
    // off rather than read in full.
    std::string out(std::size_t(std::min<std::uint64_t>(file.size(), maxBytes)), '\0');
    std::size_t got = 0;
    if (!file.read(0, out.data(), out.size(), got, error)) fail("Cannot read", path, error);
    // Shrinks the buffer to the count actually read, in case fewer bytes came back than the size
    // reported.
    out.resize(got);
    return out;
}

void File::saveContent(const std::string& path, const std::string& content) {
    // The counter is shared by all threads, and the atomic increment gives each save its own
    // number.
    static std::atomic<unsigned> counter{0};
    std::string tmp = temporaryName(path, counter++);
    // O_EXCL fails rather than opening an existing name, so a leftover file or a link already
    // under that name is never written through.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) fail("Cannot write", path, errno);
    // Closes and deletes the partial temporary before throwing, so a failed save leaves the target
    // untouched.
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        fail("Cannot write", path, err);
    };
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A write interrupted by a signal is retried, and a short write continues from where
            // it stopped.
            if (errno == EINTR) continue;
            abandon(errno);
        }
        p += n;
        left -= std::size_t(n);
    }
    // Flushing before the rename means the target name never refers to data still held only in
    // memory.
    if (::fsync(fd) != 0) abandon(errno);
    // close can report a deferred write error, so its result is checked too. abandon is not used
    // here because fd must not be closed a second time.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("Cannot write", path, err);
    }
    // rename replaces the target in one step. On failure the temporary is removed and the old file
    // stays in place.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("Cannot write", path, err);
    }
}

void File::removeStaleTemporaries(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string file = p.filename().string();
    // A path with no file name, such as one ending in a slash, has nothing to match.
    if (file.empty()) return;
    // A bare file name is looked for in the current directory.
    const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    // From here on dir owns folderFd, and closedir at the end closes it; if fdopendir fails, the
    // descriptor is closed by hand.
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    // The time is sampled once, so every entry is aged against the same moment.
    const ::time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const auto writer = writerOf(entry->d_name, file);
        if (!writer) continue;
        // Not followed: a link planted under such a name is not ours, and neither is its target.
        struct stat st {};
        // Only regular files are removed, and checking and unlinking relative to folderFd keeps
        // both steps on the same folder.
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // kill with signal 0 only tests whether the process exists, and ESRCH means there is no
        // such process. EPERM, a live process owned by another user, counts as still writing.
        const bool writerGone = ::kill(*writer, 0) != 0 && errno == ESRCH;
        // A live writer's temporary is kept until its mtime is over an hour old; for example, one
        // modified 10 minutes ago by a running process stays.
        if (writerGone || now - st.st_mtime > kLeftoverAfterSeconds) ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace nme::io
