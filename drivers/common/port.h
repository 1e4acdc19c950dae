// One open serial device (a tty on POSIX, a COM port on Windows), the only
// part of the transports that touches the operating system. The build picks
// one implementation: drivers/posix/port.cpp or drivers/win32/port.cpp.
// Every result is a QUENVO_ code; OS errors are mapped where they happen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quenvo {

// Milliseconds of a monotonic clock, for deadlines.
std::uint64_t monotonic_ms() noexcept;

class Port {
public:
    virtual ~Port() = default;

    // Open device raw, 8N1 at baud (0: QUENVO_DEFAULT_BAUD), exclusively.
    // QUENVO_OK, QUENVO_ERR_ARGUMENT (unsupported rate) or QUENVO_ERR_OPEN.
    static std::int32_t open(const char *device, std::uint32_t baud, std::unique_ptr<Port> &port);

    // Write all bytes. QUENVO_OK or QUENVO_ERR_IO.
    virtual std::int32_t write_all(const std::uint8_t *data, std::size_t length) = 0;

    // Wait until at least one byte is readable or the deadline (monotonic_ms)
    // has passed, then read what is there, at most length bytes. QUENVO_OK
    // with got = 0 on a time-out; QUENVO_ERR_IO on an error or hang-up.
    virtual std::int32_t read_some(std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                                   std::size_t &got) = 0;

    // Discard input and output waiting in the device.
    virtual std::int32_t purge() = 0;
};

} // namespace quenvo
