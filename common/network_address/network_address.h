// Device names that reach an instrument through a serial device server
// instead of a local line: socket://HOST:PORT (the line's bytes on a plain
// TCP connection) and rfc2217://HOST:PORT (Telnet with the COM port option,
// which also carries the line's settings). HOST is a name, an IPv4 address,
// or an IPv6 address in brackets ([::1]). Shared by the transports, which
// connect, and by the simulator and the tool, which listen or explain why a
// connection failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenvo::network_address {

enum class Scheme { raw_tcp, rfc2217 };

struct Address {
    Scheme scheme = Scheme::raw_tcp;
    std::string host; // without the brackets of an IPv6 address
    std::uint16_t port = 0;
    bool numeric = false; // written as an address, so it must not be looked up as a name
};

enum class Kind {
    local,     // no network scheme: a tty path or a COM port
    network,   // a well-formed network name
    malformed, // a network scheme with no valid HOST:PORT after it
};

// What device names. The scheme is matched without regard to case, as a
// URL's is; address is set only for Kind::network.
Kind parse_device_name(std::string_view device, Address &address);

// HOST:PORT, [IPV6]:PORT, or PORT alone with default_host as the host (the
// simulator's listening address); port 0 asks for any free one. False for
// anything else.
bool parse_host_port(std::string_view text, std::string_view default_host, Address &address);

// The address as it is written after the scheme: HOST:PORT, [IPV6]:PORT.
std::string host_port_text(const Address &address);

} // namespace quenvo::network_address
