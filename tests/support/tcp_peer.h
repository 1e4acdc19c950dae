// The far end of a TCP connection, played in-process: a listening socket on
// loopback that takes one client at a time, for tests of the transports'
// network ports and of the simulator's listener. Every wait has a generous
// deadline, so a broken peer fails the test instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

constexpr int tcp_patience_ms = 5000;

inline bool wait_fd(int fd, short events, int timeout_ms = tcp_patience_ms)
{
    pollfd entry{fd, events, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, timeout_ms);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// A loopback port nobody listens on: bound for a moment and let go.
inline std::uint16_t unused_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        throw std::runtime_error("no free loopback port");
    ::close(fd);
    return ntohs(address.sin_port);
}

class TcpPeer {
public:
    // Listening on 127.0.0.1, or ::1 when ipv6, at a port the system picks.
    explicit TcpPeer(bool ipv6 = false)
    {
        listener_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0)
            throw std::runtime_error("socket failed");
        int bound;
        if (ipv6) {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_addr = in6addr_loopback;
            bound = ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bound = ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        }
        if (bound != 0 || ::listen(listener_, 4) != 0)
            throw std::runtime_error("can't listen on loopback");
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    }
    ~TcpPeer()
    {
        drop();
        ::close(listener_);
    }
    TcpPeer(const TcpPeer &) = delete;
    TcpPeer &operator=(const TcpPeer &) = delete;

    std::uint16_t port() const { return port_; }

    // Take the next client; throws when none came.
    void accept()
    {
        drop();
        if (!wait_fd(listener_, POLLIN))
            throw std::runtime_error("no client connected");
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client_ < 0)
            throw std::runtime_error("accept failed");
        const int one = 1;
        ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    void send(const std::vector<std::uint8_t> &bytes)
    {
        if (::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("send to the client failed");
    }

    // Exactly count bytes from the client, or throw.
    std::vector<std::uint8_t> receive(std::size_t count)
    {
        std::vector<std::uint8_t> bytes(count);
        std::size_t got = 0;
        while (got < count) {
            if (!wait_fd(client_, POLLIN))
                throw std::runtime_error("nothing from the client");
            const ssize_t n = ::recv(client_, bytes.data() + got, count - got, 0);
            if (n <= 0)
                throw std::runtime_error("the client closed or failed");
            got += static_cast<std::size_t>(n);
        }
        return bytes;
    }

    // Close the connection: with a FIN, as a server that ends it, or with a
    // reset, as one that crashed or was restarted.
    void close(bool reset = false)
    {
        if (client_ < 0)
            return;
        if (reset) {
            const linger abort{1, 0};
            ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        drop();
    }

private:
    void drop()
    {
        if (client_ >= 0)
            ::close(client_);
        client_ = -1;
    }

    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace testsupport
