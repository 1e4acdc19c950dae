// Telnet with the COM port option (RFC 2217): the stream both sides read
// (option negotiation, the IAC escape of the line's bytes both ways,
// subnegotiations), and the client's side as a serial device server speaks
// to it, the subnegotiations that set the line and purge it. The
// simulator's server derives from the same stream. No I/O: the network
// port feeds it what arrived and sends what it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// The Telnet stream as either side reads it: the line's bytes with their
// 0xFF doubled, commands, option negotiation and subnegotiations. Both sides
// want the same options (binary, go-ahead suppressed, the COM port) and
// refuse the rest; what a subnegotiation means is the side's own.
class Stream {
protected:
    enum class Option : std::uint8_t { no, yes, asked };

    Stream() = default;
    ~Stream() = default;
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    // The opening offers: WILL for each option this side performs, DO for
    // each it asks the peer to perform.
    std::vector<std::uint8_t> offer(std::initializer_list<std::uint8_t> ours,
                                    std::initializer_list<std::uint8_t> theirs);

    // Decode bytes that arrived, in place: the line's bytes are moved to
    // the front of data and their count returned; commands, negotiations
    // and subnegotiations are consumed, and the answers they call for are
    // appended to replies. A sequence cut between two calls goes on in the
    // next.
    std::size_t decode(std::uint8_t *data, std::size_t length, std::vector<std::uint8_t> &replies);

    Option ours(std::uint8_t option) const noexcept { return ours_[option]; }
    Option theirs(std::uint8_t option) const noexcept { return theirs_[option]; }

private:
    // A subnegotiation has ended: its bytes between IAC SB and IAC SE, a
    // doubled 0xFF as one, the first max_subnegotiation of them.
    virtual void subnegotiation_done(const std::vector<std::uint8_t> &sub, std::vector<std::uint8_t> &replies) = 0;
    // An option's negotiation has been answered.
    virtual void negotiated(std::uint8_t) {}

    enum class State { data, command, option, subnegotiation, subnegotiation_iac };

    void negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t> &replies);
    static bool wanted(std::uint8_t option) noexcept;

    State state_ = State::data;
    std::uint8_t verb_ = 0;
    std::vector<std::uint8_t> subnegotiation_;
    Option ours_[256] = {};   // options we perform (WILL / WONT)
    Option theirs_[256] = {}; // options the peer performs (DO / DONT)
};

class Session final : Stream {
public:
    enum class ComPort { pending, agreed, refused };

    // What the client offers and asks for at the start: binary both ways
    // (no CR/NUL rewriting of the line's bytes), go-ahead suppressed, and
    // the COM port option.
    std::vector<std::uint8_t> start();

    // Decode bytes that arrived, as Stream::decode does.
    std::size_t receive(std::uint8_t *data, std::size_t length, std::vector<std::uint8_t> &replies)
    {
        return decode(data, length, replies);
    }

    ComPort com_port() const noexcept { return com_port_; }

    // The settings the server reported after line_settings(): all four of
    // rate, data size, parity and stop size answered, and whether they are
    // what was asked for.
    bool line_answered() const noexcept { return (answered_ & line_answers) == line_answers; }
    bool line_as_asked(std::uint32_t baud) const noexcept;

private:
    void subnegotiation_done(const std::vector<std::uint8_t> &sub, std::vector<std::uint8_t> &replies) override;
    void negotiated(std::uint8_t option) override;

    static constexpr unsigned line_answers = 0x1Eu; // bits 1 to 4: rate, data size, parity, stop size

    ComPort com_port_ = ComPort::pending;
    unsigned answered_ = 0;
    std::uint32_t baud_ = 0;
    std::uint8_t datasize_ = 0;
    std::uint8_t parity_ = 0;
    std::uint8_t stopsize_ = 0;
};

} // namespace quenvo::telnet
