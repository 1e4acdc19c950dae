// The simulator as a serial device server: a TCP listener that hands the
// simulator's pty to one client at a time, the line's bytes as they are
// (raw TCP, what socket:// opens) or inside Telnet with the COM port option
// (what rfc2217:// opens). The pty is opened as a transport opens it, so
// every fault the simulator plays reaches the client as it would a local
// one; a line the simulator closes (--hang-up) closes the connection. A
// client that comes while another is served is closed at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network_address.h"
#include "serving_thread.h"

namespace zelmic::sim {

class NetworkListener {
public:
    // Listens at address (port 0: one the system picks). Throws
    // std::runtime_error with the reason when it can't.
    NetworkListener(std::string pty_path, const quenvo::network_address::Address &address, bool rfc2217);
    ~NetworkListener();
    NetworkListener(const NetworkListener &) = delete;
    NetworkListener &operator=(const NetworkListener &) = delete;

    // The name a client opens: socket://HOST:PORT or rfc2217://HOST:PORT,
    // with the port listened on.
    const std::string &device_name() const { return device_name_; }

private:
    void serve();
    void serve_client(int client);
    bool send_all(int fd, const std::uint8_t *data, std::size_t length, bool socket) const;

    std::string pty_path_;
    bool rfc2217_;
    int listener_ = -1;
    std::string device_name_;
    ServingThread thread_;
};

} // namespace zelmic::sim
