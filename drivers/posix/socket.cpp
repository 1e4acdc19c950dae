// The network port's connection on POSIX: a non-blocking TCP socket, waited
// on in poll as the tty is.
#include "socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "poll_wait.h"
#include "port.h"
#include "quenvo.h"
#include "unique_fd.h"

namespace quenvo {

namespace {

// A peer gone without a word (a server switched off, a cable pulled) is
// noticed after about 10 s of silence and three unanswered probes.
constexpr int keepalive_idle_s = 10;
constexpr int keepalive_interval_s = 5;
constexpr int keepalive_probes = 3;

class PosixSocket final : public Socket {
public:
    explicit PosixSocket(int fd) : fd_(fd) {}
    ~PosixSocket() override { ::close(fd_); }
    PosixSocket(const PosixSocket &) = delete;
    PosixSocket &operator=(const PosixSocket &) = delete;

    std::int32_t send_some(const std::uint8_t *data, std::size_t length, std::size_t &sent) override
    {
        sent = 0;
        for (;;) {
            // MSG_NOSIGNAL: a closed connection is an error code here, never
            // a SIGPIPE that ends the host.
            const ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                sent = static_cast<std::size_t>(n);
                return QUENVO_OK;
            }
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? QUENVO_OK : QUENVO_ERR_IO;
        }
    }

    std::int32_t receive_some(std::uint8_t *data, std::size_t length, std::size_t &got) override
    {
        got = 0;
        for (;;) {
            const ssize_t n = ::recv(fd_, data, length, MSG_DONTWAIT);
            if (n > 0) {
                got = static_cast<std::size_t>(n);
                return QUENVO_OK;
            }
            if (n == 0)
                return QUENVO_ERR_IO; // the peer closed: the line is gone, as a hung-up tty's
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? QUENVO_OK : QUENVO_ERR_IO;
        }
    }

    Wait wait(bool for_writing, std::uint64_t deadline) override
    {
        switch (posix::wait_for(fd_, for_writing ? POLLOUT : POLLIN, deadline)) {
        case posix::Wait::ready:
            return Wait::ready;
        case posix::Wait::timeout:
            return Wait::timeout;
        case posix::Wait::error:
            break;
        }
        return Wait::error;
    }

    void finish_sending() override { (void)::shutdown(fd_, SHUT_WR); }

private:
    int fd_;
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

void set_option(int fd, int level, int name, int value)
{
    // Each is an improvement, none a condition: a system without one of
    // them still carries the bytes.
    (void)::setsockopt(fd, level, name, &value, sizeof value);
}

// One address tried until the deadline: a connected descriptor, or -1.
int connect_one(const addrinfo &address, std::uint64_t deadline)
{
    zelmic::UniqueFd fd(::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                           address.ai_protocol));
    if (fd.get() < 0)
        return -1;
    if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            return -1;
        if (posix::wait_for(fd.get(), POLLOUT, deadline) != posix::Wait::ready)
            return -1;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return -1;
    }
    set_option(fd.get(), IPPROTO_TCP, TCP_NODELAY, 1);
    set_option(fd.get(), SOL_SOCKET, SO_KEEPALIVE, 1);
#ifdef TCP_KEEPIDLE
    set_option(fd.get(), IPPROTO_TCP, TCP_KEEPIDLE, keepalive_idle_s);
    set_option(fd.get(), IPPROTO_TCP, TCP_KEEPINTVL, keepalive_interval_s);
    set_option(fd.get(), IPPROTO_TCP, TCP_KEEPCNT, keepalive_probes);
#endif
    return fd.release();
}

} // namespace

std::int32_t Socket::connect(const std::string &host, std::uint16_t port, bool numeric, std::uint64_t deadline,
                             std::unique_ptr<Socket> &socket)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | (numeric ? AI_NUMERICHOST : 0);
    AddressList addresses;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, addresses.out()) != 0)
        return QUENVO_ERR_OPEN;
    // localhost may name ::1 and 127.0.0.1: a server listens on one of them.
    for (const addrinfo *address = addresses.first(); address != nullptr; address = address->ai_next) {
        const int fd = connect_one(*address, deadline);
        if (fd >= 0) {
            socket = std::make_unique<PosixSocket>(fd);
            return QUENVO_OK;
        }
    }
    return QUENVO_ERR_OPEN;
}

} // namespace quenvo
