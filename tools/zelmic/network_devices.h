// Why a device server named as socket://HOST:PORT or rfc2217://HOST:PORT
// could not be opened, found by trying the connection the transport would
// make. The transports only say QUENVO_ERR_OPEN, as they do for a tty. The
// build picks network_devices_posix.cpp or network_devices_win32.cpp.
#pragma once

#include <string>

namespace zelmic::tool::network_devices {

// Whether device has a network scheme, well-formed or not.
bool is_network_name(const std::string &device);

// The cause in words a person can act on: a malformed name, a host name not
// resolved, a connection refused, a host unreachable, no answer in time, or a
// server that took the connection but not the COM port option.
std::string open_failure_cause(const std::string &device);

} // namespace zelmic::tool::network_devices
