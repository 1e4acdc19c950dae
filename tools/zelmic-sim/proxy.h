// zelmic-sim --proxy: sits between an application, on a pty of its own, and
// an instrument on a serial device. Bytes go both ways unchanged, as they
// come; on the way the request frames are picked out of the application's
// bytes, and every exchange (the request, what the instrument sent back
// until the next request, and when) is written to a recording as soon as the
// next request is whole, or when the proxy stops (recording.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "serving_thread.h"
#include "simulator.h"

namespace zelmic::sim {

struct ProxyOptions {
    std::string device;        // the instrument's line
    std::uint32_t baud = 115200;
    Framing framing = Framing::usb; // how to tell the requests apart
    std::string record_path;   // the recording, written afresh
};

class Proxy {
public:
    explicit Proxy(ProxyOptions options);
    ~Proxy(); // stops
    Proxy(const Proxy &) = delete;
    Proxy &operator=(const Proxy &) = delete;

    // Opens the device, the recording and the pty, and starts forwarding.
    // Throws std::runtime_error.
    void start();
    // Stops forwarding, writes the last exchange and closes everything.
    // Idempotent.
    void stop();

    // The pty's slave, for the application.
    const std::string &device_path() const { return path_; }
    // True once the instrument's line has gone (a read failed or it hung
    // up); forwarding has stopped then.
    bool device_gone() const;

private:
    void serve();

    ProxyOptions options_;
    std::string path_;
    int master_fd_ = -1, slave_fd_ = -1, device_fd_ = -1;
    std::FILE *record_ = nullptr;
    ServingThread serving_thread_;
    mutable std::mutex mutex_;
    bool device_gone_ = false;
};

} // namespace zelmic::sim
