#include "proxy.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "pty.h"
#include "recording.h"
#include "request_reader.h"
#include "serial_line.h"

namespace zelmic::sim {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error("zelmic-sim: " + what + ": " + std::strerror(errno));
}

// The instrument's line as the transport opens one: exclusively, with the
// transports' own line settings.
int open_device(const std::string &device, std::uint32_t baud)
{
    speed_t speed{};
    if (!quenvo::posix::termios_speed(baud, speed))
        throw std::runtime_error("zelmic-sim: unsupported baud rate " + std::to_string(baud));
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        fail("can't open " + device);
    try {
        if (::isatty(fd)) {
            if (::ioctl(fd, TIOCEXCL) != 0)
                fail("can't have " + device + " to ourselves");
            if (!quenvo::posix::set_raw_line(fd, speed))
                fail("can't set the line of " + device + " raw at " + std::to_string(baud) + " baud");
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

// Writes every byte to fd, waiting for room; false when fd fails or stop
// is signalled first.
bool write_all(int fd, const std::uint8_t *data, std::size_t length, int stop_fd)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t wrote = ::write(fd, data + done, length - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLNVAL)) != 0)
            return false;
    }
    return true;
}

} // namespace

Proxy::Proxy(ProxyOptions options) : options_(std::move(options)) {}

Proxy::~Proxy() { stop(); }

bool Proxy::device_gone() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return device_gone_;
}

void Proxy::start()
{
    if (serving_thread_.running())
        throw std::runtime_error("zelmic-sim: already running");
    device_fd_ = open_device(options_.device, options_.baud);
    try {
        record_ = std::fopen(options_.record_path.c_str(), "w");
        if (record_ == nullptr)
            fail("can't write " + options_.record_path);
        const std::string header = recording_header(options_.framing);
        std::fputs(header.c_str(), record_);
        std::fflush(record_);
        Pty pty = open_raw_pty();
        master_fd_ = pty.master;
        slave_fd_ = pty.slave;
        path_ = pty.path;
        serving_thread_.prepare();
    } catch (...) {
        stop();
        throw;
    }
    serving_thread_.start([this] { serve(); });
}

void Proxy::stop()
{
    serving_thread_.stop();
    close_fd(slave_fd_);
    close_fd(master_fd_);
    close_fd(device_fd_);
    if (record_ != nullptr) {
        std::fclose(record_);
        record_ = nullptr;
    }
}

void Proxy::serve()
{
    detail::RequestReader reader(options_.framing);
    const Clock::time_point begun = Clock::now();
    auto now_ms = [&] {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count());
    };
    std::optional<RecordedExchange> pending;
    auto record = [&] {
        if (!pending)
            return;
        const std::string line = recording_line(*pending);
        std::fputs(line.c_str(), record_);
        std::fflush(record_);
        pending.reset();
    };

    std::uint8_t buffer[4096];
    for (;;) {
        pollfd fds[3] = {{master_fd_, POLLIN, 0}, {device_fd_, POLLIN, 0}, {serving_thread_.stop_fd(), POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[2].revents != 0)
            break;
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t got = ::read(master_fd_, buffer, sizeof buffer);
            if (got > 0) {
                const auto count = static_cast<std::size_t>(got);
                if (!write_all(device_fd_, buffer, count, serving_thread_.stop_fd()))
                    break;
                for (std::size_t used = 0; used < count;) {
                    bool complete = false;
                    Bytes request;
                    used += reader.feed(buffer + used, count - used, complete, request);
                    if (complete) {
                        record();
                        pending = RecordedExchange{std::move(request), {}, now_ms(), std::nullopt};
                    }
                }
            }
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const ssize_t got = ::read(device_fd_, buffer, sizeof buffer);
            if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR))) {
                std::lock_guard<std::mutex> lock(mutex_);
                device_gone_ = true;
                break;
            }
            if (got > 0) {
                if (!write_all(master_fd_, buffer, static_cast<std::size_t>(got), serving_thread_.stop_fd()))
                    break;
                // Bytes with no request before them are forwarded, but are no
                // one's reply.
                if (pending) {
                    if (!pending->after_ms)
                        pending->after_ms = static_cast<std::uint32_t>(now_ms() - pending->at_ms);
                    pending->reply.insert(pending->reply.end(), buffer, buffer + got);
                }
            }
        } else if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            device_gone_ = true;
            break;
        }
    }
    record();
}

} // namespace zelmic::sim
