// A forked child that has to end on its own within a limit. The parent
// waits on the child's pidfd, so a child that hangs is killed and reported
// as late instead of hanging the suite. Header-only, for the suites that
// fork while their threads are busy.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

namespace testsupport {

struct ChildEnd {
    bool in_time = false; // false: still running at the limit, and killed
    int exit_code = -1;   // the code it exited with; -1 when a signal ended it

    bool succeeded() const { return in_time && exit_code == 0; }
    std::string describe() const
    {
        if (!in_time)
            return "the child hung (killed at the limit)";
        return exit_code < 0 ? "the child was killed by a signal" : "the child exited with " + std::to_string(exit_code);
    }
};

// Fork; the child runs body, which returns its exit code (0: success), and
// leaves with _exit, running none of the parent's destructors or atexit
// handlers (the test framework's among them). The parent waits at most limit.
template <typename Body>
ChildEnd run_forked(Body &&body, std::chrono::milliseconds limit)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int code = 125;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    // A pidfd turns readable when the child ends, exited already included.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw std::runtime_error("pidfd_open failed");
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int ready = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd entry{pidfd, POLLIN, 0};
        ready = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready >= 0 || errno != EINTR)
            break;
    }
    ::close(pidfd);
    ChildEnd end;
    end.in_time = ready > 0;
    if (!end.in_time)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (end.in_time && WIFEXITED(status))
        end.exit_code = WEXITSTATUS(status);
    return end;
}

} // namespace testsupport
