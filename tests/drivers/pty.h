// A pseudo-terminal opened in-process. The transport opens the slave by its
// path; the test plays the device on the master. Every wait has a generous
// deadline so a broken transport fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "serial_frame.h"

namespace quenvo_test {

using Bytes = std::vector<std::uint8_t>;

constexpr int patience_ms = 5000;

using Clock = std::chrono::steady_clock;

class Pty {
public:
    Pty()
    {
        char name[128] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        path_ = name;
        // Raw before the transport opens it: a cooked line would echo the
        // test's bytes back and hold input until a newline.
        termios settings{};
        ::tcgetattr(slave_, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(slave_, TCSANOW, &settings);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty()
    {
        hang_up();
        ::close(slave_);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    const char *path() const { return path_.c_str(); }
    // The test's own descriptor of the slave, to inspect its settings.
    int slave() const { return slave_; }

    // Send bytes as the device, in one write where the pty has room.
    void send(const Bytes &bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EAGAIN) {
                if (!wait(master_, POLLOUT))
                    throw std::runtime_error("pty master not writable");
            } else if (!(n < 0 && errno == EINTR)) {
                throw std::runtime_error("pty master write failed");
            }
        }
    }

    // Exactly count bytes the transport sent, or throw.
    Bytes receive(std::size_t count)
    {
        Bytes bytes(count);
        std::size_t got = 0;
        while (got < count) {
            if (!wait(master_, POLLIN))
                throw std::runtime_error("nothing from the transport");
            const ssize_t n = ::read(master_, bytes.data() + got, count - got);
            if (n > 0)
                got += static_cast<std::size_t>(n);
            else if (!(n < 0 && (errno == EAGAIN || errno == EINTR)))
                throw std::runtime_error("pty master read failed");
        }
        return bytes;
    }

    // Read and drop whatever the transport has sent so far.
    void drain()
    {
        std::uint8_t scratch[4096];
        while (::read(master_, scratch, sizeof scratch) > 0) {
        }
    }

    // The data of the next whole frame the transport sent, or throw.
    Bytes receive_frame()
    {
        quenvo::serial_frame::Decoder decoder;
        while (decoder.state() == quenvo::serial_frame::Decoder::State::need_more)
            decoder.feed(receive(1).data(), 1);
        if (decoder.state() != quenvo::serial_frame::Decoder::State::complete)
            throw std::runtime_error("bad frame from the transport");
        return decoder.data();
    }

    // Block until what the device sent has reached the slave's input queue,
    // so that the transport's next step deterministically sees it.
    void await_delivery() const
    {
        if (!wait(slave_, POLLIN))
            throw std::runtime_error("bytes never reached the slave");
    }

    // Block until the transport has taken everything the slave held, so that
    // a read asking for more is known to be waiting for the rest.
    void await_taken() const
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(patience_ms);
        for (;;) {
            pollfd entry{slave_, POLLIN, 0};
            if (::poll(&entry, 1, 0) == 0)
                return;
            if (Clock::now() > deadline)
                throw std::runtime_error("the transport never took the bytes");
            std::this_thread::yield();
        }
    }

    // The device vanishes: the slave sees a hang-up.
    void hang_up()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    static bool wait(int fd, short events)
    {
        pollfd entry{fd, events, 0};
        int ready;
        do
            ready = ::poll(&entry, 1, patience_ms);
        while (ready < 0 && errno == EINTR);
        return ready > 0 && (entry.revents & events) != 0;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

inline Bytes frame_of(const Bytes &data)
{
    return quenvo::serial_frame::encode(data.data(), static_cast<std::uint32_t>(data.size()));
}

inline Bytes concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline long long ms_since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace quenvo_test
