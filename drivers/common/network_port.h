// A port whose line is at a serial device server: the line's bytes on a TCP
// connection (socket://), or inside Telnet with the COM port option
// (rfc2217://), which also sets the line's rate and purges its buffers.
// OS-free: the connection is a Socket.
#pragma once

#include <cstdint>
#include <memory>

#include "network_address.h"
#include "port.h"
#include "quenvo.h"

namespace quenvo {

inline constexpr std::uint32_t network_open_timeout_ms = QUENVO_NETWORK_OPEN_TIMEOUT_MS;

// Connect and, for RFC 2217, negotiate the option and set the line to baud
// (already checked), 8N1, no flow control. QUENVO_OK or QUENVO_ERR_OPEN: no
// connection, a server that refuses the option or reports other settings
// than asked, or no answer within network_open_timeout_ms.
std::int32_t open_network_port(const network_address::Address &address, std::uint32_t baud,
                               std::unique_ptr<Port> &port);

} // namespace quenvo
