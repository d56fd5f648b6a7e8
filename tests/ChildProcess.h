#pragma once
// Runs a piece of a test in a forked child, as a program of its own: its standard output is
// captured, and how it ended (its exit status, or the signal that killed it) comes back. A child
// may be given a cap on its address space, so that code which allocates what a hostile file
// announces fails there instead of passing slowly; under AddressSanitizer, which reserves
// terabytes of address space up front, it runs uncapped.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceCappable = false;
#elif defined(__has_feature)
inline constexpr bool kAddressSpaceCappable = !__has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSpaceCappable = true;
#endif

struct ChildOutcome {
    pid_t pid = -1;        // the child's process id (it is gone when the call returns)
    bool exited = false;   // false when it died of a signal, or could not start
    int status = -1;       // its exit status, or the signal that ended it
    std::string out;       // what it wrote to standard output
    int exitCode() const { return exited ? status : -1; }
};

inline constexpr std::size_t kUncapped = 0;

// `body` runs in the child and returns the status it exits with; an exception that escapes it is
// written to the output and ends the child with status 125. With `headroom`, the child's address
// space may grow only that many bytes beyond what it already had.
inline ChildOutcome runInChild(const std::function<int()>& body, std::size_t headroom = kUncapped) {
    ChildOutcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) return outcome;
    std::fflush(nullptr);
    outcome.pid = ::fork();
    if (outcome.pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return outcome;
    }
    if (outcome.pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[1]);
        if (headroom != kUncapped && kAddressSpaceCappable) {
            long pages = 0;
            if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            if (pages <= 0) ::_exit(126);
            const rlim_t cap = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + headroom;
            const struct rlimit limit = {cap, cap};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
        }
        // The child never returns into the test framework.
        int status = 125;
        try {
            status = body();
        } catch (const std::exception& e) {
            std::printf("uncaught exception: %s", e.what());
        } catch (...) {
            std::printf("uncaught exception");
        }
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) outcome.out.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(outcome.pid, &status, 0) == outcome.pid) {
        outcome.exited = WIFEXITED(status);
        outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    return outcome;
}

// A body that answers with text: what it returns is the child's output (an escaping exception's
// message in its place), and the child exits with status 0.
inline ChildOutcome runMemoryCapped(std::size_t headroom, const std::function<std::string()>& body) {
    return runInChild(
        [&] {
            std::string out;
            try {
                out = body();
            } catch (const std::exception& e) {
                out = std::string("uncaught exception: ") + e.what();
            } catch (...) {
                out = "uncaught exception";
            }
            std::fwrite(out.data(), 1, out.size(), stdout);
            return 0;
        },
        headroom);
}

}  // namespace testsupport
