/*
 * Forks a child whose standard output is a pipe, runs the body there and exits with its result,
 * while the parent reads the pipe to its end and then reaps the child.
 */
#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace rttest {

ChildResult runInChild(const std::function<int()>& body) {
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    // Flushed before forking, so text still buffered in the parent is not written again by the
    // child.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        int status = body();
        std::fflush(stdout);
        _exit(status);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) result.out.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    // Stays -1 unless the child exited normally.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace rttest
