// The POSIX listing with its device directory named, so that it can be
// pointed at a directory of links to pseudo-terminals.
#pragma once

#include <string>
#include <vector>

#include "serial_devices.h"

namespace zelmic::tool::serial_devices {

// present() with device_directory in place of /dev (its ttyUSB*, ttyACM*,
// ttyS* and serial/by-id/*).
std::vector<Present> present_in(const std::string &device_directory);

} // namespace zelmic::tool::serial_devices
