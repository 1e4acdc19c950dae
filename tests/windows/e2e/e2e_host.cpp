// A Windows application over the real transports: it opens a COM port, which
// under wine is a Linux pseudo-terminal with zelmic-sim on its other side,
// and drives the instrument through zelmicspi.dll.
//
//   e2e_host --usb COMn | --serial COMn [--block-mode] [--ident-fails-with N]
//
// --ident-fails-with N: the instrument is silent or hangs up; identification
// must give result N within a few seconds, not hang, and nothing else is
// tried.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "zelmicspi.h"

namespace {

// Failed checks add up here instead of ending the run, so one run can report several; main turns
// any nonzero count into exit code 1.
int failures = 0;

// The result is only printed, never judged, so ok must already include any test of it. A call that
// succeeds with wrong data therefore shows up as a failure with result 0.
void check(bool ok, const char *what, std::int32_t result)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s (result %d)\n", what, static_cast<int>(result));
        ++failures;
    }
}

int usage()
{
    std::fprintf(stderr, "usage: e2e_host --usb COMn | --serial COMn [--block-mode] [--ident-fails-with N]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string device;
    bool serial = false, block_mode = false;
    std::optional<std::int32_t> ident_failure;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that takes a value matches only if another argument follows, so a trailing
        // --usb falls through to the usage text and exit code 2. If both transports are named, the
        // last one wins.
        if ((arg == "--usb" || arg == "--serial") && i + 1 < argc) {
            serial = arg == "--serial";
            device = argv[++i];
        } else if (arg == "--block-mode") {
            block_mode = true;
        } else if (arg == "--ident-fails-with" && i + 1 < argc) {
            ident_failure = static_cast<std::int32_t>(std::strtol(argv[++i], nullptr, 10));
        } else {
            return usage();
        }
    }
    if (device.empty())
        return usage();

    std::uint32_t handle = ZELMICSPI_INVALID_HANDLE;
    std::int32_t result = 0;
    if (serial) {
        // Block mode is set before the port is opened, and only for serial; with --usb the flag is
        // accepted but has no effect.
        QUENVOSERIAL_SetBlockmode(block_mode ? 1 : 0);
        result = QUENVOSERIAL_Open(device.c_str(), 0, &handle);
    } else {
        result = QUENVOUSB_Open(device.c_str(), 0, &handle);
    }
    if (result != QUENVO_OK) {
        std::fprintf(stderr, "FAIL: can't open %s (result %d)\n", device.c_str(), static_cast<int>(result));
        return 1;
    }
    // This comes before the first exchange, so the 500 ms timeout is already set when
    // identification is tried, also in the run that expects it to fail.
    if (!serial) {
        result = ZELMICSPI_SetTimeout(handle, 500);
        check(result == 0, "ZELMICSPI_SetTimeout", result);
    }

    std::uint16_t ident = 0;
    if (ident_failure) {
        // A steady clock keeps the measured wait independent of changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        result = ZELMICSPI_GetIdent(handle, &ident);
        const auto waited = std::chrono::steady_clock::now() - start;
        check(result == *ident_failure, "ZELMICSPI_GetIdent fails as expected", result);
        check(waited < std::chrono::seconds(5), "ZELMICSPI_GetIdent gives up in time", result);
    } else {
        result = ZELMICSPI_GetIdent(handle, &ident);
        check(result == 0 && ident == 0x1234, "ZELMICSPI_GetIdent", result);
        std::uint32_t serial_number = 0;
        result = ZELMICSPI_GetSerialNumber(handle, &serial_number);
        check(result == 0 && serial_number == 1000, "ZELMICSPI_GetSerialNumber", result);

        zelmicspi_record7 record{};
        result = ZELMICSPI_GetNO2Addition(handle, &record);
        check(result == 0, "ZELMICSPI_GetNO2Addition", result);
        zelmicspi_record7 changed = record;
        // XOR with a nonzero constant changes every byte whatever its value, for example 0x10 to
        // 0x4A, so reading back the old record can't pass for a successful write.
        for (auto &byte : changed.bytes)
            byte = static_cast<std::uint8_t>(byte ^ 0x5A);
        result = ZELMICSPI_SetNO2Addition(handle, changed);
        check(result == 0, "ZELMICSPI_SetNO2Addition", result);
        zelmicspi_record7 read_back{};
        result = ZELMICSPI_GetNO2Addition(handle, &read_back);
        check(result == 0 && std::memcmp(read_back.bytes, changed.bytes, 7) == 0,
              "ZELMICSPI_GetNO2Addition returns what was written", result);

        std::uint8_t leading = 0;
        // The call's last argument counts two-byte entries, so 32 of them need all 64 bytes.
        std::uint8_t boxes[64] = {};
        result = ZELMICSPI_GetBoxList(handle, &leading, boxes, 32);
        check(result == 0, "ZELMICSPI_GetBoxList", result);
    }

    // Both branches end here, so the handle is closed even after failed checks.
    result = ZELMICSPI_Close(handle);
    check(result == 0, "ZELMICSPI_Close", result);
    if (failures == 0)
        std::printf("e2e_host: %s over %s: all calls behaved\n", serial ? "serial" : "USB", device.c_str());
    return failures == 0 ? 0 : 1;
}
