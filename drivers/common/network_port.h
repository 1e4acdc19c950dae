// A port whose line is at a serial device server: the line's bytes on a TCP
// connection (socket://), or inside Telnet with the COM port option
// (rfc2217://), which also sets the line's rate and purges its buffers.
// OS-free: the connection is a Socket.
#pragma once

#include <cstdint>
#include <memory>

#include "network_address.h"
#include "port.h"

namespace quenvo {

// How long an open may take in all: resolving, connecting, and for RFC 2217
// the negotiation and the line's settings confirmed.
inline constexpr std::uint32_t network_open_timeout_ms = 3000;

// Connect and, for RFC 2217, negotiate the option and set the line to baud
// (already checked), 8N1, no flow control. QUENVO_OK or QUENVO_ERR_OPEN: no
// connection, a server that refuses the option or reports other settings
// than asked, or no answer within network_open_timeout_ms.
std::int32_t open_network_port(const network_address::Address &address, std::uint32_t baud,
                               std::unique_ptr<Port> &port);

} // namespace quenvo
