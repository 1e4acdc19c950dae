// The server side of Telnet with the COM port option (RFC 2217), as the
// simulator's listener speaks it to one client: negotiation, the IAC escape
// of the line's bytes, and the answers to the client's COM port commands.
// No I/O: the listener feeds it what arrived and sends what it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "telnet_com_port.h"

namespace zelmic::sim {

class TelnetServer final : quenvo::telnet::Stream {
public:
    // What the server offers at the start: binary both ways and go-ahead
    // suppressed, as device servers do; the client asks for the COM port
    // option itself.
    std::vector<std::uint8_t> start();

    // Decode the client's bytes in place: the line's bytes are moved to the
    // front of data and their count returned; the answers owed are appended
    // to replies. purge_input is set when the client asked to purge the
    // line's received data.
    std::size_t receive(std::uint8_t *data, std::size_t length, std::vector<std::uint8_t> &replies,
                        bool &purge_input);

    // The rate the client set, 115200 until it sets one.
    std::uint32_t baud() const noexcept { return baud_; }

private:
    void subnegotiation_done(const std::vector<std::uint8_t> &sub, std::vector<std::uint8_t> &replies) override;

    bool purge_asked_ = false; // during receive()
    std::uint32_t baud_ = 115200;
    std::uint8_t datasize_ = 8;
    std::uint8_t parity_ = 1;
    std::uint8_t stopsize_ = 1;
    std::uint8_t control_ = 1;
};

} // namespace zelmic::sim
