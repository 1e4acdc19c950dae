#include "telnet_com_port.h"

namespace quenvo::telnet {

namespace {

// No subnegotiation we read is longer; the rest of a longer one is dropped
// unread, so a misbehaving server can't make us hold its bytes.
constexpr std::size_t max_subnegotiation = 32;

void append_command(std::vector<std::uint8_t> &out, std::uint8_t verb, std::uint8_t option)
{
    out.insert(out.end(), {iac, verb, option});
}

std::uint32_t big_endian(const std::uint8_t *bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

} // namespace

void escape(const std::uint8_t *data, std::size_t length, std::vector<std::uint8_t> &out)
{
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(data[i]);
        if (data[i] == iac)
            out.push_back(iac);
    }
}

std::vector<std::uint8_t> com_port_command(std::uint8_t command, const std::uint8_t *value, std::size_t length)
{
    std::vector<std::uint8_t> out{iac, sb, option_com_port, command};
    escape(value, length, out);
    out.insert(out.end(), {iac, se});
    return out;
}

std::vector<std::uint8_t> line_settings(std::uint32_t baud)
{
    const std::uint8_t rate[4] = {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                                  static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
    const std::uint8_t eight = 8;
    std::vector<std::uint8_t> out = com_port_command(set_baudrate, rate, sizeof rate);
    for (const auto &[command, value] : {std::pair{set_datasize, eight}, std::pair{set_parity, parity_none},
                                         std::pair{set_stopsize, stopsize_one},
                                         std::pair{set_control, control_no_flow}}) {
        const std::vector<std::uint8_t> one = com_port_command(command, &value, 1);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

std::vector<std::uint8_t> purge(bool receive, bool transmit)
{
    const std::uint8_t which = receive && transmit ? purge_both : receive ? purge_receive : purge_transmit;
    return com_port_command(purge_data, &which, 1);
}

bool Stream::wanted(std::uint8_t option) noexcept
{
    return option == option_binary || option == option_suppress_go_ahead || option == option_com_port;
}

std::vector<std::uint8_t> Stream::offer(std::initializer_list<std::uint8_t> ours,
                                        std::initializer_list<std::uint8_t> theirs)
{
    std::vector<std::uint8_t> out;
    for (const std::uint8_t option : ours) {
        append_command(out, will, option);
        ours_[option] = Option::asked;
    }
    for (const std::uint8_t option : theirs) {
        append_command(out, do_, option);
        theirs_[option] = Option::asked;
    }
    return out;
}

// A request is answered only when it changes an option's state, and an
// answer to our own request is not answered again: that is what keeps two
// Telnet peers from negotiating in a loop (RFC 854's rules).
void Stream::negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t> &replies)
{
    const bool for_us = verb == do_ || verb == dont; // about what we perform
    const bool enable = verb == do_ || verb == will;
    Option &state = for_us ? ours_[option] : theirs_[option];
    if (enable) {
        if (state == Option::yes)
            return;
        if (wanted(option)) {
            if (state == Option::no)
                append_command(replies, for_us ? will : do_, option);
            state = Option::yes;
        } else {
            append_command(replies, for_us ? wont : dont, option);
        }
    } else {
        if (state == Option::yes)
            append_command(replies, for_us ? wont : dont, option);
        state = Option::no;
    }
    negotiated(option);
}

std::size_t Stream::decode(std::uint8_t *data, std::size_t length, std::vector<std::uint8_t> &replies)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = data[i];
        switch (state_) {
        case State::data:
            if (byte == iac)
                state_ = State::command;
            else
                data[out++] = byte;
            break;
        case State::command:
            if (byte == iac) {
                data[out++] = iac; // a doubled 0xFF is one data byte
                state_ = State::data;
            } else if (byte >= will) {
                verb_ = byte;
                state_ = State::option;
            } else if (byte == sb) {
                subnegotiation_.clear();
                state_ = State::subnegotiation;
            } else {
                state_ = State::data; // NOP, go-ahead, break and the like: nothing for the line
            }
            break;
        case State::option:
            negotiate(verb_, byte, replies);
            state_ = State::data;
            break;
        case State::subnegotiation:
            if (byte == iac)
                state_ = State::subnegotiation_iac;
            else if (subnegotiation_.size() < max_subnegotiation)
                subnegotiation_.push_back(byte);
            break;
        case State::subnegotiation_iac:
            if (byte == iac) {
                // IAC IAC is a 0xFF of the value.
                if (subnegotiation_.size() < max_subnegotiation)
                    subnegotiation_.push_back(iac);
                state_ = State::subnegotiation;
            } else {
                // IAC SE ends it; anything else is a malformed end, taken
                // as one.
                subnegotiation_done(subnegotiation_, replies);
                state_ = State::data;
            }
            break;
        }
    }
    return out;
}

std::vector<std::uint8_t> Session::start()
{
    return offer({option_binary, option_suppress_go_ahead, option_com_port},
                 {option_binary, option_suppress_go_ahead});
}

bool Session::line_as_asked(std::uint32_t baud) const noexcept
{
    return line_answered() && baud_ == baud && datasize_ == 8 && parity_ == parity_none && stopsize_ == stopsize_one;
}

// A server may offer the COM port option itself (WILL) rather than agree to
// ours (DO); either way it takes our commands.
void Session::negotiated(std::uint8_t option)
{
    if (option != option_com_port)
        return;
    if (ours(option) == Option::yes || theirs(option) == Option::yes)
        com_port_ = ComPort::agreed;
    else if (ours(option) == Option::no && com_port_ == ComPort::pending)
        com_port_ = ComPort::refused;
}

void Session::subnegotiation_done(const std::vector<std::uint8_t> &sub, std::vector<std::uint8_t> &)
{
    if (sub.size() < 2 || sub[0] != option_com_port || sub[1] <= server_reply_offset)
        return; // NOTIFY-LINESTATE, NOTIFY-MODEMSTATE, other options: nothing we act on
    const auto command = static_cast<std::uint8_t>(sub[1] - server_reply_offset);
    const std::size_t value_length = sub.size() - 2;
    const std::uint8_t *value = sub.data() + 2;
    if (command == set_baudrate && value_length == 4)
        baud_ = big_endian(value);
    else if (command == set_datasize && value_length == 1)
        datasize_ = value[0];
    else if (command == set_parity && value_length == 1)
        parity_ = value[0];
    else if (command == set_stopsize && value_length == 1)
        stopsize_ = value[0];
    else
        return;
    answered_ |= 1u << command;
}

} // namespace quenvo::telnet
