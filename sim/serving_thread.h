// A thread that serves until it is told to stop, and the eventfd that tells
// it: the thread polls stop_fd() beside its own descriptors and returns once
// that is readable. The simulator and the proxy each run one.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace zelmic::sim {

class ServingThread {
public:
    ServingThread() = default;
    ~ServingThread() { stop(); }
    ServingThread(const ServingThread &) = delete;
    ServingThread &operator=(const ServingThread &) = delete;

    bool running() const { return thread_.joinable(); }
    // The descriptor the thread polls; -1 before prepare().
    int stop_fd() const { return stop_fd_; }

    // Make the stop descriptor, before anything the thread will serve is
    // handed to it. Throws std::runtime_error with the reason.
    void prepare()
    {
        stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stop_fd_ < 0)
            throw std::runtime_error(std::string("zelmic-sim: eventfd: ") + std::strerror(errno));
    }

    template <typename Serve>
    void start(Serve &&serve)
    {
        thread_ = std::thread(std::forward<Serve>(serve));
    }

    // Tell the thread to stop, wait for it, and close the descriptor.
    void stop()
    {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            // The counter can't overflow from one write, so this only fails
            // if the descriptor is gone, and then the thread is gone too.
            [[maybe_unused]] const ssize_t written = ::write(stop_fd_, &one, sizeof one);
            thread_.join();
        }
        if (stop_fd_ >= 0) {
            ::close(stop_fd_);
            stop_fd_ = -1;
        }
    }

private:
    int stop_fd_ = -1;
    std::thread thread_;
};

} // namespace zelmic::sim
