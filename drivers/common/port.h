// One open serial device: a local line (a tty on POSIX, a COM port on
// Windows) or a line at a serial device server (network_port.h). Only the
// local line's port and the network port's Socket touch the operating
// system; the build picks their implementations from drivers/posix/ or
// drivers/win32/. Every result is a QUENVO_ code; OS errors are mapped where
// they happen.
//
// Deadlines are absolute values of monotonic_ms(), and a wait lasts until
// the deadline has wholly passed. A deadline that has
// already passed still lets a call take what the device has ready at once,
// so a caller that ran out of time still collects bytes that are there.
//
// A Port is used by one thread at a time per direction: the transports hold
// a lock around reads and another around writes. purge() is called with
// both held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quenvo {

// Milliseconds of a monotonic clock, for deadlines; rounded up, so that a
// deadline of monotonic_ms() + t lies at least t ahead.
std::uint64_t monotonic_ms() noexcept;

// Have prepare run before every fork() of the process, in the forking thread,
// and parent and child after it, on their sides. Nothing on a system without
// fork(). A failure (for want of memory) is not reported: the transport then
// works as before, only not in a child forked while a call was under way.
void on_fork(void (*prepare)(), void (*parent)(), void (*child)()) noexcept;

class Port {
public:
    virtual ~Port() = default;

    // Open device raw, 8N1 at baud (0: QUENVO_DEFAULT_BAUD), exclusively:
    // a second opener would take bytes out of our exchanges. The rate is
    // checked before the device is touched. QUENVO_OK, QUENVO_ERR_ARGUMENT
    // (unsupported rate) or QUENVO_ERR_OPEN (missing, busy, not a serial
    // device, or the rate or line settings not taken; for a network name,
    // no connection or no agreement with the server). A name with a
    // network scheme (network_address.h) opens a network port, any other
    // name a local line (port_open.cpp).
    static std::int32_t open(const char *device, std::uint32_t baud, std::unique_ptr<Port> &port);

    // Write what the device takes at once, at most length bytes (length > 0);
    // if it takes nothing, wait until it takes something or the deadline has
    // passed. QUENVO_OK with written = 0 on a time-out; QUENVO_ERR_IO on an
    // error or hang-up.
    virtual std::int32_t write_some(const std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                                    std::size_t &written) = 0;

    // Wait until at least one byte is readable or the deadline has passed,
    // then read what is there, at most length bytes (length > 0). QUENVO_OK
    // with got = 0 on a time-out; QUENVO_ERR_IO on an error or hang-up.
    virtual std::int32_t read_some(std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                                   std::size_t &got) = 0;

    // Discard what is waiting in the device: received bytes not yet read
    // (input) and written bytes not yet sent (output). QUENVO_OK or
    // QUENVO_ERR_IO.
    virtual std::int32_t purge(bool input, bool output) = 0;

    // In a forked child, with no other thread: any lock of the port's own,
    // which a thread of the parent may have held, made anew.
    virtual void after_fork_in_child() noexcept {}
};

// A local line, as Port::open describes it; from drivers/posix/port.cpp or
// drivers/win32/port.cpp.
std::int32_t open_line_port(const char *device, std::uint32_t baud, std::unique_ptr<Port> &port);

} // namespace quenvo
