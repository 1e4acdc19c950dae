// The client side of Telnet with the COM port option (RFC 2217), as a
// serial device server speaks it: option negotiation, the IAC escape of the
// line's bytes both ways, and the subnegotiations that set the line and
// purge it. No I/O: the network port feeds it what arrived and sends what
// it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenvo::telnet {

inline constexpr std::uint8_t iac = 255;
inline constexpr std::uint8_t dont = 254;
inline constexpr std::uint8_t do_ = 253;
inline constexpr std::uint8_t wont = 252;
inline constexpr std::uint8_t will = 251;
inline constexpr std::uint8_t sb = 250;
inline constexpr std::uint8_t se = 240;

inline constexpr std::uint8_t option_binary = 0;
inline constexpr std::uint8_t option_suppress_go_ahead = 3;
inline constexpr std::uint8_t option_com_port = 44;

// The COM port option's client commands; a server answers each with the
// command + 100 and the value it took.
enum ComPortCommand : std::uint8_t {
    set_baudrate = 1,
    set_datasize = 2,
    set_parity = 3,
    set_stopsize = 4,
    set_control = 5,
    notify_linestate = 6,
    notify_modemstate = 7,
    purge_data = 12,
};
inline constexpr std::uint8_t server_reply_offset = 100;

inline constexpr std::uint8_t parity_none = 1;
inline constexpr std::uint8_t stopsize_one = 1;
inline constexpr std::uint8_t control_no_flow = 1;
inline constexpr std::uint8_t purge_receive = 1;
inline constexpr std::uint8_t purge_transmit = 2;
inline constexpr std::uint8_t purge_both = 3;

// Appends data to out with every 0xFF doubled, as the line's bytes travel.
void escape(const std::uint8_t *data, std::size_t length, std::vector<std::uint8_t> &out);

// One COM port command as a subnegotiation, its value's 0xFF bytes doubled.
std::vector<std::uint8_t> com_port_command(std::uint8_t command, const std::uint8_t *value, std::size_t length);

// The line settings the transports want: the rate, 8 data bits, no parity,
// one stop bit, no flow control.
std::vector<std::uint8_t> line_settings(std::uint32_t baud);

// A PURGE-DATA command for the server's buffers of the line.
std::vector<std::uint8_t> purge(bool receive, bool transmit);

class Session {
public:
    enum class ComPort { pending, agreed, refused };

    // What the client offers and asks for at the start: binary both ways
    // (no CR/NUL rewriting of the line's bytes), go-ahead suppressed, and
    // the COM port option.
    std::vector<std::uint8_t> start();

    // Decode bytes that arrived, in place: the line's bytes are moved to
    // the front of data and their count returned; commands, negotiations
    // and subnegotiations are consumed, and what they call for is appended
    // to replies. A sequence cut between two calls goes on in the next.
    std::size_t receive(std::uint8_t *data, std::size_t length, std::vector<std::uint8_t> &replies);

    ComPort com_port() const noexcept { return com_port_; }

    // The settings the server reported after line_settings(): all four of
    // rate, data size, parity and stop size answered, and whether they are
    // what was asked for.
    bool line_answered() const noexcept { return (answered_ & line_answers) == line_answers; }
    bool line_as_asked(std::uint32_t baud) const noexcept;

private:
    enum class State { data, command, option, subnegotiation, subnegotiation_iac };
    enum class Option : std::uint8_t { no, yes, asked };

    void negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t> &replies);
    void subnegotiation_done();
    static bool wanted(std::uint8_t option) noexcept;

    static constexpr unsigned line_answers = 0x1Eu; // bits 1 to 4: rate, data size, parity, stop size

    State state_ = State::data;
    std::uint8_t verb_ = 0;
    std::vector<std::uint8_t> subnegotiation_;
    Option ours_[256] = {}; // options we perform (WILL / WONT)
    Option theirs_[256] = {}; // options the server performs (DO / DONT)
    ComPort com_port_ = ComPort::pending;
    unsigned answered_ = 0;
    std::uint32_t baud_ = 0;
    std::uint8_t datasize_ = 0;
    std::uint8_t parity_ = 0;
    std::uint8_t stopsize_ = 0;
};

} // namespace quenvo::telnet
