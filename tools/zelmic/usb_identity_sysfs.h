// The USB identity of a tty, read from sysfs: the tty's device link leads
// into the USB device's tree, whose interface and device folders carry the
// numbers and strings the device reports.
#pragma once

#include <optional>
#include <string>

#include "serial_devices.h"

namespace zelmic::tool::serial_devices {

// sys_root is the sysfs mount ("/sys", or a folder laid out as it is);
// tty_name the name under class/tty ("ttyUSB0"). None when the tty is no
// USB device (a UART, a pseudo-terminal) or sysfs does not know it.
std::optional<UsbIdentity> usb_identity(const std::string &sys_root, const std::string &tty_name);

} // namespace zelmic::tool::serial_devices
