// One connection attempt, as the transports make it, that tells how it
// ended; per system: network_probe_posix.cpp, network_probe_win32.cpp.
#pragma once

#include "network_address.h"

namespace zelmic::tool::network_devices {

enum class Probe { connected, closed_by_server, name_not_resolved, refused, unreachable, timed_out, failed };

// Connects to every address the host resolves to, within the transports'
// open time-out, and closes again; the first success wins, else the first
// address's failure tells. A connection the server ends within a moment,
// as one serving another client does, is closed_by_server.
Probe probe_connection(const quenvo::network_address::Address &address);

} // namespace zelmic::tool::network_devices
