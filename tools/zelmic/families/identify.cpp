#include <cstdio>

#include "errors.h"
#include "exchange_ending.h"
#include "families.h"
#include "result_codes.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

// From the library's latest trace line (ZELMICSPI_GetLogLine), which it
// keeps whether or not the trace file is on; read right after the call.
ExchangeEnding last_exchange_ending()
{
    // Longer than any line the library writes; its texts are ASCII.
    zelmicspi_char16 units[512] = {};
    ZELMICSPI_GetLogLine(units, sizeof units);
    std::string line;
    for (const zelmicspi_char16 *unit = units; *unit != 0; ++unit)
        line.push_back(*unit < 0x80 ? static_cast<char>(*unit) : '?');
    return exchange_ending_of(line);
}

} // namespace

void check(std::int32_t result, const std::string &what)
{
    if (result == ZELMICSPI_OK)
        return;
    // Before any other call replaces the trace's last line.
    const ExchangeEnding ending = last_exchange_ending();
    throw DeviceError(what + " failed: " + describe_failure(result, ending), result, ending);
}

std::uint32_t identify(std::uint32_t handle, Report &report)
{
    std::uint16_t ident = 0;
    check(ZELMICSPI_GetIdent(handle, &ident), "reading the ident (ZELMICSPI_GetIdent)");
    char text[32];
    std::snprintf(text, sizeof text, "0x%04X (%u)", static_cast<unsigned>(ident), static_cast<unsigned>(ident));
    report.add("ident", ident, "ident", text);

    std::uint32_t serial_number = 0;
    check(ZELMICSPI_GetSerialNumber(handle, &serial_number), "reading the serial number (ZELMICSPI_GetSerialNumber)");
    report.add("serial_number", serial_number, "serial number", std::to_string(serial_number));
    return serial_number;
}

} // namespace zelmic::tool
