// The application's end of the simulator's pty, with nothing but open, read
// and write, so these tests don't lean on the transports they will later
// check.
#pragma once

#include "simulator.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Only a guard against a test hanging for ever; no test waits it out when
// the simulator behaves.
constexpr std::chrono::milliseconds patience = 5s;

Bytes le(std::uint32_t value, std::size_t width);
Bytes cat(Bytes a, const Bytes &b);

// A command request stamped with an identity (USB, serial block mode).
Bytes command(std::uint16_t word, const Bytes &payload = {}, std::uint16_t ident = 0x1234,
              std::uint32_t serial_number = 1000);
// A command request as the library rewrites it out of serial block mode.
Bytes capacity_command(std::uint16_t word, std::uint32_t capacity, const Bytes &payload = {},
                       std::uint8_t link_class = 0);

Bytes usb_frame(const Bytes &data);

template <std::size_t N> Bytes bytes(const std::array<std::uint8_t, N> &value)
{
    return Bytes(value.begin(), value.end());
}

class Client {
public:
    explicit Client(const std::string &path);
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    void send(const Bytes &bytes);
    // Up to count bytes: fewer only if the line closes or patience runs out.
    Bytes read(std::size_t count);
    // True once a read found the line hung up.
    bool closed() const { return closed_; }

    // One USB-framed request, and the data of the reply frame.
    Bytes usb_exchange(const Bytes &request);
    // One serial-framed request; the reply frame must arrive whole with a
    // good CRC.
    Bytes serial_exchange(const Bytes &request);

private:
    int fd_ = -1;
    bool closed_ = false;
};

} // namespace simtest
