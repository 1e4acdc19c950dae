#include "telnet_server.h"

namespace zelmic::sim {

namespace telnet = quenvo::telnet;

std::vector<std::uint8_t> TelnetServer::start()
{
    return offer({telnet::option_binary, telnet::option_suppress_go_ahead},
                 {telnet::option_binary, telnet::option_suppress_go_ahead});
}

std::size_t TelnetServer::receive(std::uint8_t *data, std::size_t length, std::vector<std::uint8_t> &replies,
                                  bool &purge_input)
{
    purge_asked_ = false;
    const std::size_t out = decode(data, length, replies);
    if (purge_asked_)
        purge_input = true;
    return out;
}

// Each command is answered with its number + 100 and the value now in
// force; a value of 0 asks for the current one.
void TelnetServer::subnegotiation_done(const std::vector<std::uint8_t> &sub, std::vector<std::uint8_t> &replies)
{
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
            purge_asked_ = true;
        break;
    default:
        break; // the notification masks and the like: echoed
    }
    const std::vector<std::uint8_t> answer = telnet::com_port_command(
        static_cast<std::uint8_t>(command + telnet::server_reply_offset), value.data(), value.size());
    replies.insert(replies.end(), answer.begin(), answer.end());
}

} // namespace zelmic::sim
