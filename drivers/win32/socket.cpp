// The network port's connection on Windows: a non-blocking winsock socket,
// waited on in select.
#include "socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "port.h"
#include "quenvo.h"

namespace quenvo {

namespace {

// A peer gone without a word is noticed after about 10 s of silence and
// the system's unanswered probes, 5 s apart.
constexpr ULONG keepalive_idle_ms = 10000;
constexpr ULONG keepalive_interval_ms = 5000;

// Winsock's DLL, which the transports import, stays loaded once they are:
// a host that loads and unloads them over and over (a plug-in host) would
// otherwise load and unload winsock each time, and wine's keeps a few
// hundred bytes on every round. Pinned while the transport loads, when the
// loader has mapped it already.
const bool winsock_pinned = [] {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"ws2_32.dll", &module) != 0;
}();

// Winsock counts its users: each socket holds it from its connect to its
// close, so no host's own use of winsock is disturbed.
class Winsock {
public:
    Winsock()
    {
        WSADATA data{};
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock()
    {
        if (started_)
            WSACleanup();
    }
    Winsock(const Winsock &) = delete;
    Winsock &operator=(const Winsock &) = delete;
    bool started() const { return started_; }

private:
    bool started_ = false;
};

// Microseconds select may wait before the deadline, 0 once it has passed.
long remaining_us(std::uint64_t deadline)
{
    const std::uint64_t now = monotonic_ms();
    if (now >= deadline)
        return 0;
    return static_cast<long>(std::min<std::uint64_t>(deadline - now, 1000000u) * 1000u);
}

enum class Ready { yes, no, error };

// One select on s, for reading or writing (and a failed connect, which
// Windows reports among the exceptions), waiting up to wait_us.
Ready select_one(SOCKET s, bool for_writing, long wait_us)
{
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(s, &wanted);
    FD_SET(s, &failed);
    timeval timeout{wait_us / 1000000, wait_us % 1000000};
    const int ready = ::select(0, for_writing ? nullptr : &wanted, for_writing ? &wanted : nullptr, &failed, &timeout);
    if (ready == SOCKET_ERROR)
        return Ready::error;
    return ready > 0 ? Ready::yes : Ready::no;
}

Socket::Wait wait_until(SOCKET s, bool for_writing, std::uint64_t deadline)
{
    for (;;) {
        const long wait_us = remaining_us(deadline);
        switch (select_one(s, for_writing, wait_us)) {
        case Ready::yes:
            return Socket::Wait::ready;
        case Ready::error:
            return Socket::Wait::error;
        case Ready::no:
            // Only a zero wait proves the deadline has passed; a longer
            // one is capped at a second, and the clock is coarse.
            if (wait_us == 0)
                return Socket::Wait::timeout;
            break;
        }
    }
}

bool would_block() { return WSAGetLastError() == WSAEWOULDBLOCK; }

class Win32Socket final : public Socket {
public:
    Win32Socket(SOCKET s, std::unique_ptr<Winsock> winsock) : socket_(s), winsock_(std::move(winsock)) {}
    ~Win32Socket() override { closesocket(socket_); }
    Win32Socket(const Win32Socket &) = delete;
    Win32Socket &operator=(const Win32Socket &) = delete;

    std::int32_t send_some(const std::uint8_t *data, std::size_t length, std::size_t &sent) override
    {
        sent = 0;
        const int count = static_cast<int>(std::min<std::size_t>(length, 0x7FFFFFFF));
        const int n = ::send(socket_, reinterpret_cast<const char *>(data), count, 0);
        if (n >= 0) {
            sent = static_cast<std::size_t>(n);
            return QUENVO_OK;
        }
        return would_block() ? QUENVO_OK : QUENVO_ERR_IO;
    }

    std::int32_t receive_some(std::uint8_t *data, std::size_t length, std::size_t &got) override
    {
        got = 0;
        const int count = static_cast<int>(std::min<std::size_t>(length, 0x7FFFFFFF));
        const int n = ::recv(socket_, reinterpret_cast<char *>(data), count, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return QUENVO_OK;
        }
        if (n == 0)
            return QUENVO_ERR_IO; // the peer closed: the line is gone
        return would_block() ? QUENVO_OK : QUENVO_ERR_IO;
    }

    Wait wait(bool for_writing, std::uint64_t deadline) override
    {
        return wait_until(socket_, for_writing, deadline);
    }

    void finish_sending() override { (void)::shutdown(socket_, SD_SEND); }

private:
    SOCKET socket_;
    std::unique_ptr<Winsock> winsock_; // outlives the socket: members go after the destructor's body
};

class AddressList {
public:
    AddressList() = default;
    ~AddressList()
    {
        if (list_ != nullptr)
            ::freeaddrinfo(list_);
    }
    AddressList(const AddressList &) = delete;
    AddressList &operator=(const AddressList &) = delete;
    addrinfo **out() { return &list_; }
    const addrinfo *first() const { return list_; }

private:
    addrinfo *list_ = nullptr;
};

void configure(SOCKET s)
{
    // Each is an improvement, none a condition.
    const BOOL on = TRUE;
    (void)::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
    tcp_keepalive keepalive{1, keepalive_idle_ms, keepalive_interval_ms};
    DWORD returned = 0;
    if (WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepalive, sizeof keepalive, nullptr, 0, &returned, nullptr, nullptr) != 0)
        (void)::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char *>(&on), sizeof on);
}

// One address tried until the deadline: a connected socket, or
// INVALID_SOCKET.
SOCKET connect_one(const addrinfo &address, std::uint64_t deadline)
{
    // Not inherited: a child process the host starts must not hold the
    // connection open.
    SOCKET s = WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) // a system older than the flag
        s = WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    u_long non_blocking = 1;
    bool connected = ioctlsocket(s, FIONBIO, &non_blocking) == 0;
    if (connected && ::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        connected = would_block() && wait_until(s, true, deadline) == Socket::Wait::ready;
        int error = 0;
        int size = sizeof error;
        // A refused connect is reported as an exception, and by SO_ERROR.
        if (connected && (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0 ||
                          error != 0))
            connected = false;
    }
    if (!connected) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    configure(s);
    return s;
}

} // namespace

std::int32_t Socket::connect(const std::string &host, std::uint16_t port, bool numeric, std::uint64_t deadline,
                             std::unique_ptr<Socket> &socket)
{
    auto winsock = std::make_unique<Winsock>();
    if (!winsock->started())
        return QUENVO_ERR_OPEN;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | (numeric ? AI_NUMERICHOST : 0);
    AddressList addresses;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, addresses.out()) != 0)
        return QUENVO_ERR_OPEN;
    for (const addrinfo *address = addresses.first(); address != nullptr; address = address->ai_next) {
        const SOCKET s = connect_one(*address, deadline);
        if (s != INVALID_SOCKET) {
            socket = std::make_unique<Win32Socket>(s, std::move(winsock));
            return QUENVO_OK;
        }
    }
    return QUENVO_ERR_OPEN;
}

} // namespace quenvo
