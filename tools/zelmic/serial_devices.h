// What the tool asks the system about serial devices, beyond what the
// transports do with them: why one would not open, which are present and
// what sits behind each. The transports only say QUENVO_ERR_OPEN; a person
// needs to know what to do about it, and which port the instrument went to
// after a replug. The build picks serial_devices_posix.cpp or
// serial_devices_win32.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelmic::tool::serial_devices {

// Why device can't be opened as a serial line, in words a person can act
// on ("permission denied: is the user in the dialout group?"); "" when no
// cause is found.
std::string open_failure_cause(const std::string &device);

// What a USB adapter or instrument says about itself. Strings it does not
// give are empty.
struct UsbIdentity {
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::string serial_number;
    std::string manufacturer;
    std::string product;
    std::optional<int> interface_number; // the USB interface the port belongs to
    std::string location;         // where it is plugged in: the bus path ("1-1.2:1.0")
};

struct Present {
    std::string path;
    // Stable names that lead to it, /dev/serial/by-id ones first, then
    // /dev/serial/by-path; on Windows none.
    std::vector<std::string> aliases;
    std::optional<UsbIdentity> usb; // none for a port that is no USB device
    bool busy = false;              // held by another program
};

// The serial devices present, in name order. root is where the system's
// /dev and /sys are found: "/" but in tests, which give a folder laid out
// as they are (Windows reads its registry and ignores it).
std::vector<Present> present(const std::string &root = "/");

// The device paths a pattern names: a glob ("/dev/serial/by-id/usb-Acme*")
// on POSIX, a port name or a pattern of them ("COM*") on Windows; in name
// order, none when nothing matches.
std::vector<std::string> paths_matching(const std::string &pattern);

} // namespace zelmic::tool::serial_devices
