#include <windows.h>
// After windows.h, which it needs.
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "serial_devices.h"

namespace zelmic::tool::serial_devices {

namespace {

std::string device_path(const std::string &device)
{
    // The device namespace reaches every port, not only COM1 to COM9.
    return device.rfind("\\\\", 0) == 0 ? device : "\\\\.\\" + device;
}

// Opens the port as the transport does: GetLastError after a failure, 0 if
// it opened (and was closed again).
DWORD try_open(const std::string &device)
{
    const HANDLE handle = CreateFileA(device_path(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(handle);
    return 0;
}


// The Ports device class: every COM port's device node is in it.
const GUID ports_class = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::string device_property(HDEVINFO devices, SP_DEVINFO_DATA &device, DWORD property)
{
    char text[512];
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(devices, &device, property, &type, reinterpret_cast<BYTE *>(text),
                                           sizeof text - 1, nullptr) ||
        type != REG_SZ)
        return "";
    text[sizeof text - 1] = '\0';
    return text;
}

// "USB\VID_0403&PID_6001\A1B2C3" and the like: the numbers after VID_ and
// PID_, MI_ the interface of a composite device, and the last part the
// serial number when the device gave one (Windows makes up one with & in it
// when it did not).
bool parse_instance_id(const std::string &id, UsbIdentity &identity)
{
    const auto hex_after = [&id](const char *tag) -> std::optional<unsigned long> {
        const std::size_t at = id.find(tag);
        if (at == std::string::npos)
            return std::nullopt;
        char *end = nullptr;
        const std::string digits = id.substr(at + std::strlen(tag), 4);
        const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
        return end != digits.c_str() ? std::optional<unsigned long>(value) : std::nullopt;
    };
    const auto vid = hex_after("VID_");
    const auto pid = hex_after("PID_");
    if (!vid || !pid)
        return false;
    identity.vid = static_cast<std::uint16_t>(*vid);
    identity.pid = static_cast<std::uint16_t>(*pid);
    if (const auto number = hex_after("MI_"))
        identity.interface_number = static_cast<int>(*number);
    const std::size_t last = id.rfind('\\');
    if (id.compare(0, 4, "USB\\") == 0 && last != std::string::npos && id.find('&', last) == std::string::npos)
        identity.serial_number = id.substr(last + 1);
    return true;
}

// Each COM port's USB identity, by port name, as SetupAPI knows it.
std::map<std::string, UsbIdentity> usb_identities()
{
    std::map<std::string, UsbIdentity> identities;
    const HDEVINFO devices = SetupDiGetClassDevsA(&ports_class, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return identities;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        char id[512];
        if (!SetupDiGetDeviceInstanceIdA(devices, &device, id, sizeof id, nullptr))
            continue;
        UsbIdentity identity;
        if (!parse_instance_id(id, identity))
            continue;
        const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        char port[64];
        DWORD size = sizeof port - 1;
        DWORD type = 0;
        const bool named = RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE *>(port), &size) ==
                               ERROR_SUCCESS &&
                           type == REG_SZ;
        RegCloseKey(key);
        if (!named)
            continue;
        port[size] = '\0';
        identity.manufacturer = device_property(devices, device, SPDRP_MFG);
        identity.product = device_property(devices, device, SPDRP_DEVICEDESC);
        identity.location = device_property(devices, device, SPDRP_LOCATION_INFORMATION);
        identities[port] = identity;
    }
    SetupDiDestroyDeviceInfoList(devices);
    return identities;
}

// A port name against a pattern of * and ?, letters in any case as Windows
// names ports.
bool wildcard_match(const std::string &pattern, const std::string &name, std::size_t p = 0, std::size_t n = 0)
{
    if (p == pattern.size())
        return n == name.size();
    if (pattern[p] == '*')
        return wildcard_match(pattern, name, p + 1, n) || (n < name.size() && wildcard_match(pattern, name, p, n + 1));
    if (n == name.size())
        return false;
    const bool same = pattern[p] == '?' || std::toupper(static_cast<unsigned char>(pattern[p])) ==
                                               std::toupper(static_cast<unsigned char>(name[n]));
    return same && wildcard_match(pattern, name, p + 1, n + 1);
}

} // namespace

std::string open_failure_cause(const std::string &device)
{
    switch (try_open(device)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "no such port; is it plugged in? (zelmic ports lists the serial ports)";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        // A COM port opens once: another holder shows as access denied.
        return "in use by another program";
    default:
        return "";
    }
}

std::vector<Present> present(const std::string &)
{
    // The serial ports the system knows, from the registry's SERIALCOMM map;
    // what SetupAPI knows of the device behind each is added where it has it.
    std::vector<Present> found;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return found;
    const std::map<std::string, UsbIdentity> identities = usb_identities();
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD name_size = sizeof name;
        char value[256];
        DWORD value_size = sizeof value - 1;
        DWORD type = 0;
        if (RegEnumValueA(key, index, name, &name_size, nullptr, &type, reinterpret_cast<BYTE *>(value),
                          &value_size) != ERROR_SUCCESS)
            break;
        if (type != REG_SZ)
            continue;
        value[value_size] = '\0';
        Present port;
        port.path = value;
        const DWORD error = try_open(value);
        port.busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (auto identity = identities.find(port.path); identity != identities.end())
            port.usb = identity->second;
        found.push_back(std::move(port));
    }
    RegCloseKey(key);
    std::sort(found.begin(), found.end(), [](const Present &a, const Present &b) { return a.path < b.path; });
    return found;
}

std::vector<std::string> paths_matching(const std::string &pattern)
{
    std::vector<std::string> paths;
    for (const Present &port : present())
        if (wildcard_match(pattern, port.path))
            paths.push_back(port.path);
    return paths;
}

} // namespace zelmic::tool::serial_devices
