// A connected TCP stream, the network port's only contact with the
// operating system. The build picks one implementation:
// drivers/posix/socket.cpp or drivers/win32/socket.cpp. Every result is a
// QUENVO_ code, as the Port's are. Nothing here listens: the transports only
// connect, and only to the address the application named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quenvo {

class Socket {
public:
    virtual ~Socket() = default;

    // Connect to host:port (each address the name resolves to in turn) by
    // the deadline, a monotonic_ms() value. The connection sends small
    // writes at once (no Nagle delay: a request goes out as a header and
    // then its data), is kept alive by probes so that a vanished peer is
    // noticed, and never raises SIGPIPE. numeric: host is an address, not
    // to be looked up. QUENVO_OK or QUENVO_ERR_OPEN.
    static std::int32_t connect(const std::string &host, std::uint16_t port, bool numeric, std::uint64_t deadline,
                                std::unique_ptr<Socket> &socket);

    // Send what the connection takes without waiting; sent = 0 when it takes
    // nothing now. QUENVO_ERR_IO on an error or a connection gone.
    virtual std::int32_t send_some(const std::uint8_t *data, std::size_t length, std::size_t &sent) = 0;

    // Take what has arrived without waiting; got = 0 when nothing has.
    // QUENVO_ERR_IO on an error, and when the peer has closed the connection.
    virtual std::int32_t receive_some(std::uint8_t *data, std::size_t length, std::size_t &got) = 0;

    enum class Wait { ready, timeout, error };

    // Wait until the connection is readable (or writable) or the deadline has
    // wholly passed; a deadline already past still looks once. An error or
    // a closed connection counts as ready: the call that follows reports it.
    virtual Wait wait(bool for_writing, std::uint64_t deadline) = 0;

    // Say that we are done sending (a FIN), so that the server can wind the
    // connection up while we read what is left; the destructor closes it.
    virtual void finish_sending() = 0;
};

} // namespace quenvo
