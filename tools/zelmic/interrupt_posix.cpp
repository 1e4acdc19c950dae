#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "interrupt.h"

namespace zelmic::tool::interrupt {

namespace {

std::atomic<bool> caught{false};
// The handler writes a byte here, so that a wait in poll wakes at once
// wherever the signal lands.
int wake_pipe[2] = {-1, -1};

extern "C" void on_interrupt(int)
{
    const int saved = errno;
    caught.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void catch_interrupts()
{
    if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // no pipe: interrupts keep their default, ending the process
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() { return caught.load(); }

bool wait(std::uint32_t ms)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    while (!interrupted()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            break;
        pollfd fd = {wake_pipe[0], POLLIN, 0};
        ::poll(&fd, wake_pipe[0] >= 0 ? 1 : 0, static_cast<int>(left));
    }
    return interrupted();
}

} // namespace zelmic::tool::interrupt
