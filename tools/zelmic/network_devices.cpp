/*
 * Explains a failed open of a network device by parsing its name and then trying the connection
 * again. Each outcome of the parse or the probe maps to one sentence for the user, and an empty
 * string means that no cause was found here.
 */
#include "network_devices.h"

#include "network_address.h"
#include "network_probe.h"

namespace zelmic::tool::network_devices {

namespace address = quenvo::network_address;

bool is_network_name(const std::string &device)
{
    address::Address parsed;
    // A malformed address counts as a network name, so that its user gets the advice on how to
    // write one.
    return address::parse_device_name(device, parsed) != address::Kind::local;
}

std::string open_failure_cause(const std::string &device)
{
    address::Address parsed;
    switch (address::parse_device_name(device, parsed)) {
    case address::Kind::local:
        return "";
    case address::Kind::malformed:
        return "not a network address: write socket://HOST:PORT or rfc2217://HOST:PORT (an IPv6 address in "
               "brackets, [::1]:PORT)";
    case address::Kind::network:
        break;
    }
    // Only a well-formed address gets this far, so parsed can be used from here on.
    const std::string where = address::host_port_text(parsed);
    switch (probe_connection(parsed)) {
    case Probe::name_not_resolved:
        return "host name " + parsed.host + " not resolved";
    case Probe::refused:
        return "connection refused: nothing listens at " + where;
    case Probe::unreachable:
        return "host " + parsed.host + " unreachable";
    case Probe::timed_out:
        return "no answer from " + where + " in time";
    case Probe::failed:
        return "no connection to " + where;
    case Probe::closed_by_server:
        return "the server at " + where + " closed the connection at once (is another client using the line?)";
    case Probe::connected:
        break;
    }
    // The connection itself worked, so for rfc2217 what remains is the negotiation that follows
    // it. A plain socket has no such step, and no cause is given.
    if (parsed.scheme == address::Scheme::rfc2217)
        return "the server at " + where +
               " did not agree to the COM port option (RFC 2217) or to the line's settings; is it serving raw TCP "
               "(socket://)?";
    return "";
}

} // namespace zelmic::tool::network_devices
