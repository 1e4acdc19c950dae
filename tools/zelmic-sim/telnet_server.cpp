#include "telnet_server.h"

#include "telnet_com_port.h"

namespace zelmic::sim {

namespace telnet = quenvo::telnet;

namespace {

constexpr std::size_t max_subnegotiation = 32;

bool wanted(std::uint8_t option)
{
    return option == telnet::option_binary || option == telnet::option_suppress_go_ahead ||
           option == telnet::option_com_port;
}

void append_command(std::vector<std::uint8_t> &out, std::uint8_t verb, std::uint8_t option)
{
    out.insert(out.end(), {telnet::iac, verb, option});
}

} // namespace

std::vector<std::uint8_t> TelnetServer::start()
{
    std::vector<std::uint8_t> out;
    for (const std::uint8_t option : {telnet::option_binary, telnet::option_suppress_go_ahead}) {
        append_command(out, telnet::will, option);
        ours_[option] = Option::asked;
        append_command(out, telnet::do_, option);
        theirs_[option] = Option::asked;
    }
    return out;
}

// As the client does: answer only what changes an option's state, never an
// answer to our own request, so that the two sides can't loop.
void TelnetServer::negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t> &replies)
{
    const bool for_us = verb == telnet::do_ || verb == telnet::dont;
    const bool enable = verb == telnet::do_ || verb == telnet::will;
    Option &state = for_us ? ours_[option] : theirs_[option];
    if (enable) {
        if (state == Option::yes)
            return;
        if (wanted(option)) {
            if (state == Option::no)
                append_command(replies, for_us ? telnet::will : telnet::do_, option);
            state = Option::yes;
        } else {
            append_command(replies, for_us ? telnet::wont : telnet::dont, option);
        }
    } else {
        if (state == Option::yes)
            append_command(replies, for_us ? telnet::wont : telnet::dont, option);
        state = Option::no;
    }
}

// Each command is answered with its number + 100 and the value now in
// force; a value of 0 asks for the current one.
void TelnetServer::com_port_command(std::vector<std::uint8_t> &replies, bool &purge_input)
{
    const std::vector<std::uint8_t> &sub = subnegotiation_;
    if (sub.size() < 2 || sub[0] != telnet::option_com_port || sub[1] >= telnet::server_reply_offset)
        return;
    const std::uint8_t command = sub[1];
    std::vector<std::uint8_t> value(sub.begin() + 2, sub.end());
    const auto one = [&](std::uint8_t &setting) {
        if (value.size() == 1 && value[0] != 0)
            setting = value[0];
        value.assign(1, setting);
    };
    switch (command) {
    case telnet::set_baudrate:
        if (value.size() == 4) {
            const std::uint32_t asked = static_cast<std::uint32_t>(value[0]) << 24 |
                                        static_cast<std::uint32_t>(value[1]) << 16 |
                                        static_cast<std::uint32_t>(value[2]) << 8 | value[3];
            if (asked != 0)
                baud_ = asked;
        }
        value = {static_cast<std::uint8_t>(baud_ >> 24), static_cast<std::uint8_t>(baud_ >> 16),
                 static_cast<std::uint8_t>(baud_ >> 8), static_cast<std::uint8_t>(baud_)};
        break;
    case telnet::set_datasize:
        one(datasize_);
        break;
    case telnet::set_parity:
        one(parity_);
        break;
    case telnet::set_stopsize:
        one(stopsize_);
        break;
    case telnet::set_control:
        one(control_);
        break;
    case telnet::purge_data:
        if (value.size() == 1 && (value[0] == telnet::purge_receive || value[0] == telnet::purge_both))
            purge_input = true;
        break;
    default:
        break; // the notification masks and the like: echoed
    }
    const std::vector<std::uint8_t> answer = telnet::com_port_command(
        static_cast<std::uint8_t>(command + telnet::server_reply_offset), value.data(), value.size());
    replies.insert(replies.end(), answer.begin(), answer.end());
}

std::size_t TelnetServer::receive(std::uint8_t *data, std::size_t length, std::vector<std::uint8_t> &replies,
                                  bool &purge_input)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = data[i];
        switch (state_) {
        case State::data:
            if (byte == telnet::iac)
                state_ = State::command;
            else
                data[out++] = byte;
            break;
        case State::command:
            if (byte == telnet::iac) {
                data[out++] = telnet::iac;
                state_ = State::data;
            } else if (byte >= telnet::will) {
                verb_ = byte;
                state_ = State::option;
            } else if (byte == telnet::sb) {
                subnegotiation_.clear();
                state_ = State::subnegotiation;
            } else {
                state_ = State::data;
            }
            break;
        case State::option:
            negotiate(verb_, byte, replies);
            state_ = State::data;
            break;
        case State::subnegotiation:
            if (byte == telnet::iac)
                state_ = State::subnegotiation_iac;
            else if (subnegotiation_.size() < max_subnegotiation)
                subnegotiation_.push_back(byte);
            break;
        case State::subnegotiation_iac:
            if (byte == telnet::iac) {
                if (subnegotiation_.size() < max_subnegotiation)
                    subnegotiation_.push_back(telnet::iac);
                state_ = State::subnegotiation;
            } else {
                com_port_command(replies, purge_input);
                state_ = State::data;
            }
            break;
        }
    }
    return out;
}

} // namespace zelmic::sim
