// What the tool asks the system about serial devices, beyond what the
// transports do with them: why one would not open, and which are present.
// The transports only say QUENVO_ERR_OPEN; a person needs to know what to
// do about it. The build picks serial_devices_posix.cpp or
// serial_devices_win32.cpp.
#pragma once

#include <string>
#include <vector>

namespace zelmic::tool::serial_devices {

// Why device can't be opened as a serial line, in words a person can act
// on ("permission denied: is the user in the dialout group?"); "" when no
// cause is found.
std::string open_failure_cause(const std::string &device);

struct Present {
    std::string path;
    std::string alias; // a stable name that leads to it (/dev/serial/by-id/...); may be empty
    bool busy = false; // held by another program
};

// The serial devices present, in name order.
std::vector<Present> present();

} // namespace zelmic::tool::serial_devices
