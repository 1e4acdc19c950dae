/*
 * Makes the connection attempt with Winsock: start the library, resolve the host, try its
 * addresses under one shared deadline, and shut the library down again. try_one puts its socket in
 * non-blocking mode and waits with select, and closed_at_once then watches a connected socket for
 * an early end. The first address's failure stands unless a later one connects.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <optional>
#include <string>

#include "network_probe.h"

namespace zelmic::tool::network_devices {

namespace {

// The transports' open time-out.
constexpr ULONGLONG connect_timeout_ms = 3000;

Probe of_error(int error)
{
    switch (error) {
    case WSAECONNREFUSED:
        return Probe::refused;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
        return Probe::unreachable;
    case WSAETIMEDOUT:
        return Probe::timed_out;
    default:
        return Probe::failed;
    }
}

// Whether the server ends a fresh connection within a moment, what it
// said before that read and dropped.
bool closed_at_once(SOCKET s)
{
    char scratch[256];
    for (;;) {
        // Rebuilt on every turn, because select overwrites the set with its result.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        // 300000 microseconds, 300 ms; silence that long counts as a connection that stays open.
        timeval moment{0, 300000};
        if (::select(0, &readable, nullptr, nullptr, &moment) <= 0)
            return false;
        const int n = ::recv(s, scratch, sizeof scratch, 0);
        // WSAEWOULDBLOCK means there was nothing to read after all; any other error, such as a
        // reset, counts as the server ending the connection.
        if (n == 0 || (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK))
            return true;
    }
}

Probe try_one(const addrinfo &entry, ULONGLONG deadline)
{
    const SOCKET s = ::socket(entry.ai_family, entry.ai_socktype, entry.ai_protocol);
    if (s == INVALID_SOCKET)
        return Probe::failed;
    Probe outcome = Probe::connected;
    // Set before connect, which would otherwise block for as long as the system likes, whatever
    // the deadline.
    u_long non_blocking = 1;
    if (ioctlsocket(s, FIONBIO, &non_blocking) != 0) {
        outcome = Probe::failed;
    } else if (::connect(s, entry.ai_addr, static_cast<int>(entry.ai_addrlen)) != 0) {
        // WSAEWOULDBLOCK is how Winsock says that a non-blocking connect is under way; other
        // errors are final and are sorted at once.
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            outcome = of_error(WSAGetLastError());
        } else {
            const ULONGLONG now = GetTickCount64();
            // The ticks are unsigned, so a deadline already passed must become 0 here: the plain
            // difference would wrap to a huge wait.
            const ULONGLONG left = deadline > now ? deadline - now : 0;
            fd_set writable;
            // Winsock reports a failed connect in the exception set, not the writable one; without
            // it a refused connection would look like a time-out.
            fd_set failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            // Seconds and microseconds: 2500 ms left gives 2 and 500000.
            timeval timeout{static_cast<long>(left / 1000), static_cast<long>(left % 1000 * 1000)};
            const int ready = ::select(0, nullptr, &writable, &failed, &timeout);
            int error = 0;
            int size = sizeof error;
            if (ready == 0)
                outcome = Probe::timed_out;
            else if (ready < 0 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0)
                outcome = Probe::failed;
            else if (error != 0)
                outcome = of_error(error);
        }
    }
    if (outcome == Probe::connected && closed_at_once(s))
        outcome = Probe::closed_by_server;
    // Reached on every path once the socket exists, so no attempt leaks it.
    closesocket(s);
    return outcome;
}

} // namespace

Probe probe_connection(const quenvo::network_address::Address &address)
{
    WSADATA data{};
    // Must come before getaddrinfo and any socket call. A failed start returns at once, as only a
    // successful one is paired with WSACleanup.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return Probe::failed;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | (address.numeric ? AI_NUMERICHOST : 0);
    addrinfo *list = nullptr;
    std::optional<Probe> first;
    // Any failure of the lookup is reported as an unresolved name; it leaves no list to free.
    if (::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &list) != 0) {
        first = Probe::name_not_resolved;
    } else {
        const ULONGLONG deadline = GetTickCount64() + connect_timeout_ms;
        for (const addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
            const Probe outcome = try_one(*entry, deadline);
            if (outcome == Probe::connected || !first)
                first = outcome;
            if (outcome == Probe::connected)
                break;
        }
        ::freeaddrinfo(list);
    }
    // Runs only after the list is freed and try_one has closed its sockets.
    WSACleanup();
    return first.value_or(Probe::failed);
}

} // namespace zelmic::tool::network_devices
