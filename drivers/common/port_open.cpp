// Port::open: the device name's scheme picks the kind of port.
#include "baud_rates.h"
#include "network_address.h"
#include "network_port.h"
#include "port.h"
#include "quenvo.h"

namespace quenvo {

std::int32_t Port::open(const char *device, std::uint32_t baud, std::unique_ptr<Port> &port)
{
    network_address::Address address;
    const network_address::Kind kind = network_address::parse_device_name(device, address);
    if (kind == network_address::Kind::local)
        return open_line_port(device, baud, port);
    // A rate the transports do not offer is refused before anything is
    // touched, as it is for a local line, though a raw TCP server ignores it.
    const std::uint32_t rate = baud == 0 ? QUENVO_DEFAULT_BAUD : baud;
    if (!is_supported_baud(rate))
        return QUENVO_ERR_ARGUMENT;
    if (kind == network_address::Kind::malformed)
        return QUENVO_ERR_OPEN;
    return open_network_port(address, rate, port);
}

} // namespace quenvo
