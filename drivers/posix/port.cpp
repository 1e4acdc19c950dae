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
#include <cstdint>
#include <optional>

#include "quenvo.h"
#include "poll_wait.h"
#include "serial_line.h"

namespace quenvo {

std::uint64_t monotonic_ms() noexcept { return (posix::monotonic_us() + 999u) / 1000u; }

// glibc drops a shared object's handlers when it is unloaded, so a
// transport's dlclose leaves none pointing into unmapped code.
void on_fork(void (*prepare)(), void (*parent)(), void (*child)()) noexcept
{
    (void)pthread_atfork(prepare, parent, child);
}

namespace {

using posix::Wait;
using posix::wait_for;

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

std::int32_t open_line_port(const char *device, std::uint32_t baud, std::unique_ptr<Port> &port)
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
