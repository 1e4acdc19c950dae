/*
 * Tries a TCP connection to a host's addresses in the order getaddrinfo lists them and sorts the
 * result into a Probe value. probe_connection resolves the name and sets one deadline that all
 * attempts share; try_one makes a non-blocking connect, waits for it with poll, and then watches
 * whether the server hangs up. Nothing is sent to the server.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "network_probe.h"

namespace zelmic::tool::network_devices {

namespace {

// The transports' open time-out.
constexpr int connect_timeout_ms = 3000;

Probe of_error(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return Probe::refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
        return Probe::unreachable;
    case ETIMEDOUT:
        return Probe::timed_out;
    default:
        return Probe::failed;
    }
}

// Whether the server ends a fresh connection within a moment, what it
// said before that (ser2net's "Port already in use") read and dropped.
bool closed_at_once(int fd)
{
    constexpr int moment_ms = 300;
    char scratch[256];
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        // Silence for the whole moment, or a poll that fails, counts as a connection that stays
        // open.
        if (::poll(&wait, 1, moment_ms) <= 0)
            return false;
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        // 0 is the server's orderly end, and an error such as a reset is an end as well. EAGAIN
        // and EINTR only mean there was nothing to read this time.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
}

Probe try_one(const addrinfo &entry, std::chrono::steady_clock::time_point deadline)
{
    // Non-blocking, so that connect returns at once and the wait can be limited by poll.
    const int fd = ::socket(entry.ai_family, entry.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, entry.ai_protocol);
    if (fd < 0)
        return Probe::failed;
    Probe outcome = Probe::connected;
    if (::connect(fd, entry.ai_addr, entry.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            outcome = of_error(errno);
        } else {
            // What earlier addresses left of the shared time: if the first took 2000 ms, about
            // 1000 remain for the second. Once the deadline has passed it is raised to 0, because
            // a negative time-out would make poll wait without limit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            pollfd wait{fd, POLLOUT, 0};
            int ready;
            do
                ready = ::poll(&wait, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            while (ready < 0 && errno == EINTR);
            // A socket also turns writable when its connect fails, so SO_ERROR has to tell success
            // from failure.
            int error = 0;
            socklen_t size = sizeof error;
            if (ready == 0)
                outcome = Probe::timed_out;
            else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                outcome = Probe::failed;
            else if (error != 0)
                outcome = of_error(error);
        }
    }
    if (outcome == Probe::connected && closed_at_once(fd))
        outcome = Probe::closed_by_server;
    ::close(fd);
    return outcome;
}

} // namespace

Probe probe_connection(const quenvo::network_address::Address &address)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The port is already a number, so no service name is looked up; a numeric host isn't sent to
    // a name server either.
    hints.ai_flags = AI_NUMERICSERV | (address.numeric ? AI_NUMERICHOST : 0);
    addrinfo *list = nullptr;
    if (::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &list) != 0)
        return Probe::name_not_resolved;
    // Starts after the name is resolved, so a slow lookup takes nothing from the connection
    // attempts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connect_timeout_ms);
    std::optional<Probe> first;
    for (const addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
        const Probe outcome = try_one(*entry, deadline);
        // The first failure is kept and a success replaces it: refused then timed_out reports
        // refused, refused then connected reports connected.
        if (outcome == Probe::connected || !first)
            first = outcome;
        if (outcome == Probe::connected)
            break;
    }
    ::freeaddrinfo(list);
    return first.value_or(Probe::failed);
}

} // namespace zelmic::tool::network_devices
