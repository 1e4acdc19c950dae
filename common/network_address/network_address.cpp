/*
 * Sorts device names into local, network and malformed, parses listening addresses, and writes an
 * address back as text. Both parsers share the same strict host and port checks, and fill a
 * temporary address first, so the caller's is untouched when they fail.
 */
#include "network_address.h"

#include <cctype>

namespace quenvo::network_address {

namespace {

// Only the device's letters are lowered, so scheme must be given in lower case.
bool starts_with_scheme(std::string_view device, std::string_view scheme)
{
    if (device.size() < scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(device[i])) != scheme[i])
            return false;
    }
    return true;
}

// Decimal, 1 to 65535, no sign or leading zero, so that every port has one
// spelling and "0x50" or "+80" are refused rather than half-read. Port 0,
// "any free one", only where we listen.
bool parse_port(std::string_view text, bool zero_allowed, std::uint16_t &port)
{
    if (zero_allowed && text == "0") {
        port = 0;
        return true;
    }
    // Five digits at most keep value within 99999, so the sum below cannot overflow before the
    // range check.
    if (text.empty() || text.size() > 5 || text[0] == '0')
        return false;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 65535u)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// A host name or IPv4 address: letters, digits, '-', '.' and '_' (which
// some local names carry). The resolver decides whether it exists.
bool plain_host(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '.' && c != '_')
            return false;
    }
    return true;
}

// The inside of [...]: hex digits, ':' and '.' (an embedded IPv4 part), and
// a zone after '%' (fe80::1%eth0).
bool ipv6_host(std::string_view host)
{
    if (host.size() < 2 || host.size() > 64 || host.find(':') == std::string_view::npos)
        return false;
    // Up to the '%' only address characters pass, after it only zone characters, so a second '%'
    // is refused.
    const std::size_t zone = host.find('%');
    for (std::size_t i = 0; i < host.size(); ++i) {
        const auto u = static_cast<unsigned char>(host[i]);
        if (zone != std::string_view::npos && i > zone) {
            if (!std::isalnum(u) && host[i] != '-' && host[i] != '_' && host[i] != '.')
                return false;
        } else if (i != zone && !std::isxdigit(u) && host[i] != ':' && host[i] != '.') {
            return false;
        }
    }
    // A '%' at the very end would leave the zone empty. Without any '%', zone is npos and this
    // holds.
    return zone != host.size() - 1;
}

// Splits HOST:PORT and writes address only once both halves have passed; the scheme is left as it
// was.
bool parse_full(std::string_view text, bool zero_allowed, Address &address)
{
    std::string_view host;
    std::string_view port;
    bool numeric = false;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        // The bound on close + 1 must come before the text behind it is read. For "[::1]:80" close
        // is 4, the host is "::1" and the port starts at index 6.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        if (!ipv6_host(host))
            return false;
        numeric = true;
    } else {
        // An IPv6 address without brackets fails: "::1:80" splits into "::1" and "80", and
        // plain_host refuses the colons.
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return false;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (!plain_host(host))
            return false;
    }
    std::uint16_t number = 0;
    if (!parse_port(port, zero_allowed, number))
        return false;
    address.host = std::string(host);
    address.port = number;
    address.numeric = numeric;
    return true;
}

} // namespace

Kind parse_device_name(std::string_view device, Address &address)
{
    struct Prefix {
        std::string_view text;
        Scheme scheme;
    };
    static constexpr Prefix prefixes[] = {{"socket://", Scheme::raw_tcp}, {"rfc2217://", Scheme::rfc2217}};
    for (const Prefix &prefix : prefixes) {
        if (!starts_with_scheme(device, prefix.text))
            continue;
        Address parsed;
        parsed.scheme = prefix.scheme;
        // Once a scheme has matched, a bad remainder is malformed and never falls back to a local
        // name.
        if (!parse_full(device.substr(prefix.text.size()), false, parsed))
            return Kind::malformed;
        address = parsed;
        return Kind::network;
    }
    return Kind::local;
}

bool parse_host_port(std::string_view text, std::string_view default_host, Address &address)
{
    Address parsed;
    // The text carries no scheme here, so the caller's is kept through the assignment at the end.
    parsed.scheme = address.scheme;
    std::uint16_t port = 0;
    // The bare port is tried first, since parse_full needs a colon. "8080" takes default_host,
    // while "70000" fails both ways.
    if (parse_port(text, true, port)) {
        parsed.host = std::string(default_host);
        parsed.port = port;
        parsed.numeric = default_host.find(':') != std::string_view::npos;
    } else if (!parse_full(text, true, parsed)) {
        return false;
    }
    address = parsed;
    return true;
}

std::string host_port_text(const Address &address)
{
    // Only an IPv6 host holds a colon; the brackets keep its colons apart from the port's, so that
    // the text parses back to the same host.
    const bool brackets = address.host.find(':') != std::string::npos;
    return (brackets ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

} // namespace quenvo::network_address
