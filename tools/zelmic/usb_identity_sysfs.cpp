/*
 * Finds the USB identity behind a tty by resolving its sysfs device link and climbing the real
 * folders towards the sysfs root. On the way it remembers the nearest interface folder and stops
 * at the first folder with both a vendor and a product id. The identity's texts are then read from
 * that device folder, while the interface number and location come from the interface folder when
 * there was one.
 */
#include "usb_identity_sysfs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zelmic::tool::serial_devices {

namespace fs = std::filesystem;

namespace {

// A sysfs attribute's text without its line end; "" when it is missing.
std::string attribute(const fs::path &folder, const char *name)
{
    // No check is needed for a missing file: getline on the failed stream leaves text empty. A
    // missing attribute and a blank one therefore look the same to callers.
    std::ifstream in(folder / name);
    std::string text;
    std::getline(in, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::optional<unsigned long> hex_attribute(const fs::path &folder, const char *name)
{
    const std::string text = attribute(folder, name);
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // The whole text must be hexadecimal: "0403" gives 0x0403, while "04g3" stops at the g and
    // gives nothing.
    if (*end != '\0')
        return std::nullopt;
    return value;
}

bool within(const fs::path &path, const fs::path &root)
{
    // The root itself doesn't count as within, which is what ends the climb in usb_identity(). The
    // comparison is on text, so both paths must be canonical already.
    const std::string text = path.string();
    const std::string prefix = root.string();
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::optional<UsbIdentity> usb_identity(const std::string &sys_root, const std::string &tty_name)
{
    std::error_code error;
    const fs::path root = fs::canonical(sys_root, error);
    if (error)
        return std::nullopt;
    // The class entry is reached through links. Only the resolved path has the interface and the
    // device as its parent folders.
    fs::path folder = fs::canonical(root / "class" / "tty" / tty_name / "device", error);
    if (error)
        return std::nullopt;

    // Up from the tty: first the interface it belongs to, then the device
    // that holds the interface. A tty with no device folder above it within
    // sysfs is no USB device.
    std::optional<fs::path> interface_folder;
    for (; within(folder, root); folder = folder.parent_path()) {
        if (!interface_folder && fs::exists(folder / "bInterfaceNumber", error))
            interface_folder = folder;
        if (fs::exists(folder / "idVendor", error) && fs::exists(folder / "idProduct", error))
            break;
    }
    // Tells the loop's two ends apart: a break leaves folder below the root, while a climb that
    // found no ids leaves it outside.
    if (!within(folder, root))
        return std::nullopt;
    const auto vid = hex_attribute(folder, "idVendor");
    const auto pid = hex_attribute(folder, "idProduct");
    // The range is checked before the casts, which would otherwise cut 0x10403 down to 0x0403.
    if (!vid || !pid || *vid > 0xFFFF || *pid > 0xFFFF)
        return std::nullopt;

    UsbIdentity identity;
    identity.vid = static_cast<std::uint16_t>(*vid);
    identity.pid = static_cast<std::uint16_t>(*pid);
    identity.serial_number = attribute(folder, "serial");
    identity.manufacturer = attribute(folder, "manufacturer");
    identity.product = attribute(folder, "product");
    if (interface_folder) {
        if (const auto number = hex_attribute(*interface_folder, "bInterfaceNumber"))
            identity.interface_number = static_cast<int>(*number);
        // The folder's name is the bus position, such as "1-2:1.0" for an interface or "1-2" for a
        // whole device.
        identity.location = interface_folder->filename().string();
    } else {
        identity.location = folder.filename().string();
    }
    return identity;
}

} // namespace zelmic::tool::serial_devices
