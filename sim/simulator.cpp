#include "simulator.h"

#include "client_watch.h"
#include "protocol.h"
#include "pty.h"
#include "request_reader.h"
#include "serial_frame.h"
#include "usb_frame.h"
#include "wire_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zelmic::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t extra_byte = 0xEE;

// Never the lead byte, so the client's hunt has to skip every one of them.
static_assert((wire::frame_lead_byte & 0xF0) != 0xF0, "stray bytes are never the lead byte");
std::uint8_t stray_byte(std::uint32_t index)
{
    return static_cast<std::uint8_t>(0xF0 | (index & 0x0F));
}

} // namespace

Simulator::Simulator(Options options) : options_(std::move(options)) {}

Simulator::~Simulator()
{
    stop();
}

void Simulator::start()
{
    if (serving_thread_.running())
        throw std::runtime_error("zelmic-sim: already running");

    serving_thread_.prepare();
    Pty pty;
    try {
        pty = open_raw_pty();
    } catch (...) {
        serving_thread_.stop();
        throw;
    }
    device_path_ = pty.path;
    master_fd_ = pty.master;
    slave_fd_ = pty.slave;
    watch_fd_ = watch_client(device_path_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        served_ = 0;
        serving_ = true;
        hung_up_ = false;
        last_request_.clear();
    }
    serving_thread_.start([this] { serve(); });
}

void Simulator::stop()
{
    serving_thread_.stop();
    close_line();
    close_fd(watch_fd_);
}

const std::string &Simulator::device_path() const
{
    return device_path_;
}

void Simulator::set_faults(const Faults &faults)
{
    std::lock_guard<std::mutex> lock(mutex_);
    options_.faults = faults;
}

void Simulator::set_block_mode(bool block_mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    options_.block_mode = block_mode;
}

void Simulator::set_instrument(const Instrument &instrument)
{
    std::lock_guard<std::mutex> lock(mutex_);
    options_.instrument = instrument;
}

Instrument Simulator::instrument() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return options_.instrument;
}

std::uint64_t Simulator::requests_served() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return served_;
}

bool Simulator::wait_for_requests(std::uint64_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    served_cv_.wait_for(lock, timeout, [&] { return served_ >= count || !serving_; });
    return served_ >= count;
}

std::vector<std::uint8_t> Simulator::last_request() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_request_;
}

bool Simulator::hung_up() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hung_up_;
}

void Simulator::serve()
{
    detail::RequestReader reader(options_.framing);
    std::uint8_t buffer[4096];
    for (;;) {
        pollfd fds[3] = {{master_fd_, POLLIN, 0}, {serving_thread_.stop_fd(), POLLIN, 0}, {watch_fd_, POLLIN, 0}};
        if (::poll(fds, watch_fd_ >= 0 ? 3 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        // Looked at before the data: a client's open is reported before
        // anything it writes can be read.
        if (watch_fd_ >= 0 && (fds[2].revents & POLLIN) != 0 && client_opened(watch_fd_))
            reader.reset();
        if ((fds[0].revents & POLLIN) == 0) {
            // POLLHUP or POLLERR without data would come back on every poll.
            if (fds[0].revents != 0)
                break;
            continue;
        }
        const ssize_t got = ::read(master_fd_, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            break;
        if (options_.traffic)
            options_.traffic(Direction::received, buffer, static_cast<std::size_t>(got));
        bool keep_serving = true;
        for (std::size_t used = 0; keep_serving && used < static_cast<std::size_t>(got);) {
            bool complete = false;
            Bytes request;
            used += reader.feed(buffer + used, static_cast<std::size_t>(got) - used, complete, request);
            if (complete)
                keep_serving = handle(request);
        }
        if (!keep_serving)
            break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    serving_ = false;
    served_cv_.notify_all();
}

bool Simulator::respond(const std::vector<std::uint8_t> &request)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_request_ = request;
    }
    const Response response = options_.responder(request);
    if (response.delay_ms > 0 && !wait_stop(response.delay_ms))
        return false;
    if (!response.bytes.empty() && !write_all(response.bytes))
        return false;
    finish_request();
    return true;
}

bool Simulator::handle(const std::vector<std::uint8_t> &request)
{
    if (options_.responder)
        return respond(request);
    Faults faults;
    Bytes reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_request_ = request;
        faults = options_.faults;
        const bool identity = options_.framing == Framing::usb || options_.block_mode;
        reply = detail::answer(options_.instrument, request,
                               identity ? detail::RequestForm::identity : detail::RequestForm::capacity);
    }
    if (faults.no_reply) {
        finish_request();
        return true;
    }
    if (faults.delay_ms > 0 && !wait_stop(faults.delay_ms))
        return false;

    reply.insert(reply.end(), faults.extra_bytes, extra_byte);
    const auto length = static_cast<std::uint32_t>(reply.size());
    Bytes frame = options_.framing == Framing::usb ? quenvo::usb_frame::encode(reply.data(), length)
                                                   : quenvo::serial_frame::encode(reply.data(), length);
    if (faults.hang_up_mid_reply)
        frame.resize(faults.truncate_to >= 0 ? std::min<std::size_t>(frame.size(), static_cast<std::size_t>(faults.truncate_to))
                                             : std::max<std::size_t>(1, frame.size() / 2));
    else if (faults.truncate_to >= 0)
        frame.resize(std::min<std::size_t>(frame.size(), static_cast<std::size_t>(faults.truncate_to)));

    Bytes out;
    out.reserve(faults.stray_bytes + frame.size());
    for (std::uint32_t i = 0; i < faults.stray_bytes; ++i)
        out.push_back(stray_byte(i));
    out.insert(out.end(), frame.begin(), frame.end());
    if (!write_all(out))
        return false;

    if (faults.hang_up_mid_reply) {
        if (!wait_until_read())
            return false;
        // Flagged before the line goes, so a client that sees its reads fail
        // already finds hung_up() true.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hung_up_ = true;
        }
        close_line();
        std::lock_guard<std::mutex> lock(mutex_);
        ++served_;
        served_cv_.notify_all();
        return false;
    }
    finish_request();
    return true;
}

void Simulator::finish_request()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++served_;
    served_cv_.notify_all();
}

bool Simulator::wait_stop(std::uint32_t milliseconds) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return true;
        pollfd fd = {serving_thread_.stop_fd(), POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<decltype(left)>(left, 1 << 30)));
        if (ready > 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool Simulator::write_all(const std::vector<std::uint8_t> &bytes) const
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(master_fd_, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            if (options_.traffic)
                options_.traffic(Direction::sent, bytes.data() + done, static_cast<std::size_t>(wrote));
            done += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && errno != EAGAIN)
            return false;
        // The client is not reading: wait for room, or for stop().
        pollfd fds[2] = {{master_fd_, POLLOUT, 0}, {serving_thread_.stop_fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents != 0)
            return false;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false;
    }
    return true;
}

bool Simulator::wait_until_read() const
{
    // Closing the master flushes whatever the client has not read yet, so a
    // hang-up straight after the write would swallow the partial frame. The
    // kernel signals no "the other side has read everything", so look again
    // at growing intervals; a client that never reads is hung up after the
    // grace time all the same. Polling the slave for input also pushes the
    // pty's pending buffer through first, so a check can't come too early.
    constexpr std::uint32_t grace_ms = 2000;
    std::uint32_t waited = 0;
    for (std::uint32_t step = 1; waited < grace_ms; step = std::min<std::uint32_t>(step * 2, 32)) {
        pollfd input = {slave_fd_, POLLIN, 0};
        if (::poll(&input, 1, 0) == 0)
            return true;
        if (!wait_stop(step))
            return false;
        waited += step;
    }
    return true;
}

void Simulator::close_line()
{
    close_fd(slave_fd_);
    close_fd(master_fd_);
}

} // namespace zelmic::sim
