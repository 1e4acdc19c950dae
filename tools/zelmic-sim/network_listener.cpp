/*
 * Carries bytes between one TCP client at a time and the simulator's pty, either raw or wrapped in
 * Telnet with the COM port option. The constructor binds the socket and settles the device name
 * before its thread starts, so a bad address throws to the caller and the name is ready to print.
 * On the thread, serve() accepts a client and serve_client() relays for it until either side
 * closes. Each wait also watches thread_.stop_fd(), which is how the destructor gets the thread to
 * leave even in the middle of a send.
 */
#include "network_listener.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "pty.h"
#include "telnet_com_port.h"
#include "telnet_server.h"

namespace zelmic::sim {

namespace address = quenvo::network_address;

namespace {

// The port really bound, which differs from the one asked for when that was 0 and the system
// chose. Gives 0 if the socket can't be asked.
std::uint16_t port_of(int fd)
{
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &size) != 0)
        return 0;
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&bound)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in *>(&bound)->sin_port);
}

int listen_at(const address::Address &where)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV | (where.numeric ? AI_NUMERICHOST : 0);
    addrinfo *list = nullptr;
    const int resolved = ::getaddrinfo(where.host.c_str(), std::to_string(where.port).c_str(), &hints, &list);
    if (resolved != 0)
        throw std::runtime_error("zelmic-sim: can't listen at " + address::host_port_text(where) + ": " +
                                 ::gai_strerror(resolved));
    int error = 0;
    int fd = -1;
    for (const addrinfo *entry = list; entry != nullptr && fd < 0; entry = entry->ai_next) {
        // Non-blocking, so that a connection which vanishes between poll and accept can't hold the
        // thread in accept4, where it would not see the stop.
        fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, entry->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // A restarted simulator takes its port back at once, though the last
        // run's connection may linger in TIME_WAIT.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, entry->ai_addr, entry->ai_addrlen) != 0 || ::listen(fd, 4) != 0) {
            // Saved before close_fd, which may change errno. When several addresses fail, the
            // message gives the last one's reason. The loop tries the next address only while fd
            // is negative, so it depends on close_fd resetting it.
            error = errno;
            close_fd(fd);
        }
    }
    ::freeaddrinfo(list);
    if (fd < 0)
        throw std::runtime_error("zelmic-sim: can't listen at " + address::host_port_text(where) + ": " +
                                 std::strerror(error));
    return fd;
}

} // namespace

NetworkListener::NetworkListener(std::string pty_path, const address::Address &where, bool rfc2217)
    : pty_path_(std::move(pty_path)), rfc2217_(rfc2217)
{
    listener_ = listen_at(where);
    address::Address bound = where;
    bound.port = port_of(listener_);
    device_name_ = std::string(rfc2217 ? "rfc2217://" : "socket://") + address::host_port_text(bound);
    try {
        thread_.prepare();
    } catch (...) {
        // The destructor doesn't run for an object whose constructor threw, so the socket is
        // closed here.
        close_fd(listener_);
        throw;
    }
    thread_.start([this] { serve(); });
}

NetworkListener::~NetworkListener()
{
    // Stopped before the socket is closed, because the thread polls and accepts on listener_ until
    // then.
    thread_.stop();
    close_fd(listener_);
}

void NetworkListener::serve()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {thread_.stop_fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            continue;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve_client(client);
        close_fd(client);
    }
}

// Sends everything or returns false, on an error or when the listener is stopping. If 1500 of 4096
// bytes are taken, the next round offers the other 2596. MSG_NOSIGNAL turns a departed client into
// an error rather than a SIGPIPE that would end the process; the pty is no socket, so it gets
// write.
bool NetworkListener::send_all(int fd, const std::uint8_t *data, std::size_t length, bool socket) const
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = socket ? ::send(fd, data + done, length - done, MSG_NOSIGNAL)
                                 : ::write(fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The descriptor is full: wait for room or for the stop. Nothing is read from the other
        // side meanwhile, so a slow reader holds the sender back.
        pollfd fds[2] = {{fd, POLLOUT, 0}, {thread_.stop_fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents != 0)
            return false;
    }
    return true;
}

// One client, until it leaves, the simulator's line closes, or the listener
// stops.
void NetworkListener::serve_client(int client)
{
    // The pty as a transport opens it; gone after a hang-up, when the client
    // is closed at once, as the line it stands for is.
    int line = ::open(pty_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (line < 0)
        return;
    // New for each client, so no negotiated state passes from one to the next.
    TelnetServer telnet;
    std::vector<std::uint8_t> out;
    if (rfc2217_) {
        out = telnet.start();
        if (!send_all(client, out.data(), out.size(), true)) {
            close_fd(line);
            return;
        }
    }
    std::uint8_t buffer[4096];
    for (;;) {
        pollfd fds[4] = {{client, POLLIN, 0}, {line, POLLIN, 0}, {listener_, POLLIN, 0}, {thread_.stop_fd(), POLLIN, 0}};
        if (::poll(fds, 4, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[3].revents != 0)
            break;
        // Any event counts, not only POLLIN: a hang-up then shows as a failed or empty read, which
        // ends the loop.
        if (fds[1].revents != 0) {
            const ssize_t n = ::read(line, buffer, sizeof buffer);
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
                break; // the simulator closed the line
            if (n > 0) {
                out.clear();
                // Telnet doubles a data byte of 0xFF, so out can be longer than what was read.
                if (rfc2217_)
                    quenvo::telnet::escape(buffer, static_cast<std::size_t>(n), out);
                else
                    out.assign(buffer, buffer + n);
                if (!send_all(client, out.data(), out.size(), true))
                    break;
            }
        }
        if (fds[0].revents != 0) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
                break; // the client left
            if (n <= 0)
                continue;
            std::size_t data = static_cast<std::size_t>(n);
            if (rfc2217_) {
                out.clear();
                bool purge_input = false;
                // Leaves the client's data bytes at the front of buffer and returns their count, 0
                // if the chunk was all negotiation; the answers go to out. A purge is done before
                // the answers and the new data are sent, so it can't discard the reply to a
                // request in this chunk.
                data = telnet.receive(buffer, data, out, purge_input);
                if (purge_input)
                    ::tcflush(line, TCIFLUSH);
                if (!out.empty() && !send_all(client, out.data(), out.size(), true))
                    break;
            }
            if (data > 0 && !send_all(line, buffer, data, false))
                break;
        }
        // Only after the client's own bytes: one that left makes way for
        // the next, rather than have it turned away.
        if (fds[2].revents != 0) {
            // One client at a time: a second one would take replies meant
            // for the first.
            int other = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Accepted only to be closed: left waiting, it would keep listener_ readable and make
            // every poll return at once.
            close_fd(other);
        }
    }
    close_fd(line);
}

} // namespace zelmic::sim
