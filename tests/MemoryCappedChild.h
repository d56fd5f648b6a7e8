#pragma once
// Runs a piece of a test in a forked child whose address space may grow only a little, so that
// code which allocates what a hostile file announces fails there instead of passing slowly. Under
// AddressSanitizer, which reserves terabytes of address space up front, the child runs uncapped.

#include <sys/resource.h>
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
    bool exited = false;  // false when the child died of a signal
    int status = -1;      // the exit status, or the signal
    std::string out;      // what `body` returned
};

// `body` runs in the child with at most `headroom` bytes of address space beyond what the child
// already had; what it returns comes back in `out`, or the exception that escaped it.
inline ChildOutcome runMemoryCapped(std::size_t headroom, const std::function<std::string()>& body) {
    ChildOutcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) return outcome;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return outcome;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (kAddressSpaceCappable) {
            long pages = 0;
            if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            if (pages <= 0) ::_exit(125);
            const rlim_t cap = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + headroom;
            const struct rlimit limit = {cap, cap};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
        }
        // The child never returns into the test framework: an exception ends it too.
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            out = "uncaught exception";
        }
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) ::_exit(127);
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) outcome.out.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) {
        outcome.exited = WIFEXITED(status);
        outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    return outcome;
}

}  // namespace testsupport
