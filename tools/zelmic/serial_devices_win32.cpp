#include <windows.h>

#include <algorithm>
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

std::vector<Present> present()
{
    // The serial ports the system knows, from the registry's SERIALCOMM map.
    std::vector<Present> found;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return found;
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
        const DWORD error = try_open(value);
        found.push_back({value, "", error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION});
    }
    RegCloseKey(key);
    std::sort(found.begin(), found.end(), [](const Present &a, const Present &b) { return a.path < b.path; });
    return found;
}

} // namespace zelmic::tool::serial_devices
