// The port on POSIX: a tty file descriptor, non-blocking, waited on in poll.
#include "port.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>

#include "quenvo.h"
#include "serial_line.h"

namespace quenvo {

namespace {

std::uint64_t monotonic_us() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

} // namespace

std::uint64_t monotonic_ms() noexcept { return (monotonic_us() + 999u) / 1000u; }

// glibc drops a shared object's handlers when it is unloaded, so a
// transport's dlclose leaves none pointing into unmapped code.
void on_fork(void (*prepare)(), void (*parent)(), void (*child)()) noexcept
{
    (void)pthread_atfork(prepare, parent, child);
}

namespace {

// Milliseconds poll may sleep before the deadline: 0 once it has passed.
// Counted in microseconds and rounded up, so that a wait never ends a
// fraction of a millisecond before its deadline.
int poll_timeout(std::uint64_t deadline)
{
    const std::uint64_t now = monotonic_us();
    if (deadline > UINT64_MAX / 1000u)
        return INT_MAX;
    const std::uint64_t end = deadline * 1000u;
    if (now >= end)
        return 0;
    return static_cast<int>(std::min<std::uint64_t>((end - now + 999u) / 1000u, INT_MAX));
}

enum class Wait { ready, timeout, error };

// Wait for events on fd until the deadline. A hang-up or error condition
// counts as ready: the read or write that follows reports it.
Wait wait_for(int fd, short events, std::uint64_t deadline)
{
    for (;;) {
        const int timeout = poll_timeout(deadline);
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0)
            return (entry.revents & POLLNVAL) ? Wait::error : Wait::ready;
        if (ready == 0) {
            // poll counts whole milliseconds; only a zero wait proves the
            // deadline has passed.
            if (timeout == 0)
                return Wait::timeout;
            continue;
        }
        if (errno != EINTR)
            return Wait::error;
    }
}

// What a wait that did not find the descriptor ready ends the call with: a
// deadline that passed is a short count (the caller sees what it got), an
// error an I/O failure. Empty when the caller is to go on.
std::optional<std::int32_t> end_unless_ready(Wait wait)
{
    switch (wait) {
    case Wait::ready:
        break;
    case Wait::timeout:
        return QUENVO_OK;
    case Wait::error:
        return QUENVO_ERR_IO;
    }
    return std::nullopt;
}

class PosixPort final : public Port {
public:
    explicit PosixPort(int fd) : fd_(fd) {}
    ~PosixPort() override { ::close(fd_); }
    PosixPort(const PosixPort &) = delete;
    PosixPort &operator=(const PosixPort &) = delete;

    std::int32_t write_some(const std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                            std::size_t &written) override
    {
        written = 0;
        // Try the write first: the device nearly always has room, and a
        // poll beforehand would be a wasted system call.
        for (;;) {
            const ssize_t n = ::write(fd_, data, length);
            if (n > 0) {
                written = static_cast<std::size_t>(n);
                return QUENVO_OK;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return QUENVO_ERR_IO;
            if (const auto end = end_unless_ready(wait_for(fd_, POLLOUT, deadline)))
                return *end;
        }
    }

    std::int32_t read_some(std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                           std::size_t &got) override
    {
        got = 0;
        // Wait first: a reader here has usually just sent a request, and the
        // reply is not in yet.
        for (;;) {
            if (const auto end = end_unless_ready(wait_for(fd_, POLLIN, deadline)))
                return *end;
            const ssize_t n = ::read(fd_, data, length);
            if (n > 0) {
                got = static_cast<std::size_t>(n);
                return QUENVO_OK;
            }
            // With VMIN 1 an empty tty gives EAGAIN, so end of file means
            // the line was hung up: a USB adapter unplugged, a pty's master
            // closed.
            if (n == 0)
                return QUENVO_ERR_IO;
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return QUENVO_ERR_IO;
        }
    }

    std::int32_t purge(bool input, bool output) override
    {
        if (!input && !output)
            return QUENVO_OK;
        const int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
        return ::tcflush(fd_, queue) == 0 ? QUENVO_OK : QUENVO_ERR_IO;
    }

private:
    int fd_;
};

} // namespace

std::int32_t Port::open(const char *device, std::uint32_t baud, std::unique_ptr<Port> &port)
{
    speed_t speed{};
    if (!posix::termios_speed(baud == 0 ? QUENVO_DEFAULT_BAUD : baud, speed))
        return QUENVO_ERR_ARGUMENT;

    // No controlling terminal: a hang-up must not send the host a SIGHUP.
    // Non-blocking, so that every wait is poll's with a deadline, and so
    // that opening a modem line does not wait for its carrier.
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QUENVO_ERR_OPEN;
    auto opened = std::make_unique<PosixPort>(fd);

    // Two openers of one line would split each other's replies between them.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return QUENVO_ERR_OPEN;

    // Not a tty, or a driver that refused the rate or the line settings.
    if (!posix::set_raw_line(fd, speed))
        return QUENVO_ERR_OPEN;

    port = std::move(opened);
    return QUENVO_OK;
}

} // namespace quenvo
