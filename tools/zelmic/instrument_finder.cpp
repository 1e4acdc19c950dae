/*
 * Turns the user's patterns into a list of distinct ports and probes them one after the other
 * until one holds the instrument asked for. Each port passes the same gates in order: a check for
 * a known cause of failure, the open, the identity queries, the comparison. A port that fails a
 * gate gets a line in the notes and the search moves on; only running out of candidates throws.
 */
#include "instrument_finder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "errors.h"
#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "result_codes.h"
#include "serial_devices.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

// Long enough for an instrument on a pty or an adapter, short enough that
// a silent port costs little.
constexpr std::uint32_t probe_timeout_ms = 300;

struct VidPid {
    std::uint16_t vid;
    std::uint16_t pid;
};

// "0403:6001": four hex digits, a colon, four more.
std::optional<VidPid> vid_pid_of(const std::string &pattern)
{
    // The length and the colon are checked first, so the loop has just the eight digits to test.
    // Four hex digits reach 0xFFFF at most, so the casts to 16 bits below lose nothing:
    // "0403:6001" gives vid 0x0403 and pid 0x6001.
    if (pattern.size() != 9 || pattern[4] != ':')
        return std::nullopt;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (i != 4 && !std::isxdigit(static_cast<unsigned char>(pattern[i])))
            return std::nullopt;
    }
    return VidPid{static_cast<std::uint16_t>(std::strtoul(pattern.substr(0, 4).c_str(), nullptr, 16)),
                  static_cast<std::uint16_t>(std::strtoul(pattern.substr(5).c_str(), nullptr, 16))};
}

// An open probe handle, closed on every path out.
class ProbeLine {
public:
    // The constructor doesn't throw on a failed open: the caller must look at result() before it
    // uses handle().
    ProbeLine(Link link, const std::string &device) : handle_(ZELMICSPI_INVALID_HANDLE)
    {
        result_ = link == Link::usb ? QUENVOUSB_Open(device.c_str(), 0, &handle_)
                                    : QUENVOSERIAL_Open(device.c_str(), 0, &handle_);
        // Whatever a failed open left in handle_ is overwritten, so the destructor closes only a
        // line that did open.
        if (result_ != QUENVO_OK)
            handle_ = ZELMICSPI_INVALID_HANDLE;
        else if (link == Link::usb)
            ZELMICSPI_SetTimeout(handle_, probe_timeout_ms);
    }
    ~ProbeLine()
    {
        if (handle_ != ZELMICSPI_INVALID_HANDLE)
            ZELMICSPI_Close(handle_);
    }
    // A copy would close the same handle a second time.
    ProbeLine(const ProbeLine &) = delete;
    ProbeLine &operator=(const ProbeLine &) = delete;
    std::int32_t result() const { return result_; }
    std::uint32_t handle() const { return handle_; }

private:
    std::uint32_t handle_;
    std::int32_t result_;
};

std::string identity_text(std::uint16_t ident, std::uint32_t serial_number)
{
    // The longest text, with ident 0xFFFF and serial number 4294967295, is 38 characters, so it
    // isn't cut.
    char text[64];
    std::snprintf(text, sizeof text, "ident 0x%04X, serial number %u", static_cast<unsigned>(ident),
                  static_cast<unsigned>(serial_number));
    return text;
}

// Names just the criteria that were given, for the error messages: serial number 1000 and ident
// 0x1234 give "serial number 1000, ident 0x1234".
std::string wanted_text(const FindOptions &find)
{
    std::string text;
    if (find.serial_number)
        text = "serial number " + std::to_string(*find.serial_number);
    if (find.ident) {
        char ident[16];
        std::snprintf(ident, sizeof ident, "0x%04X", static_cast<unsigned>(*find.ident));
        text += (text.empty() ? "ident " : ", ident ") + std::string(ident);
    }
    return text;
}

} // namespace

std::vector<std::string> candidate_ports(const std::vector<std::string> &patterns)
{
    std::vector<std::string> candidates;
    // Keeps the first place of a path that several patterns name: if "0403:6001" and
    // "/dev/ttyUSB*" both find /dev/ttyUSB0, it is probed once. The linear search keeps the order
    // found, which decides which port is tried first.
    const auto add = [&candidates](const std::string &path) {
        if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
            candidates.push_back(path);
    };
    for (const std::string &pattern : patterns) {
        if (const auto wanted = vid_pid_of(pattern)) {
            for (const auto &port : serial_devices::present()) {
                // Ports without a USB identity have no port.usb, so that is tested before its
                // fields are read.
                if (port.usb && port.usb->vid == wanted->vid && port.usb->pid == wanted->pid)
                    add(port.path);
            }
        } else {
            for (const std::string &path : serial_devices::paths_matching(pattern))
                add(path);
        }
    }
    return candidates;
}

std::string find_instrument(const ConnectionOptions &options, std::ostream &notes)
{
    // options.find must be set; it is dereferenced unchecked.
    const FindOptions &find = *options.find;
    const std::vector<std::string> candidates = candidate_ports(find.patterns);
    for (const std::string &device : candidates) {
        // Asked before the open, so a port with a known cause is skipped without being opened
        // here.
        const std::string cause = serial_devices::open_failure_cause(device);
        if (!cause.empty()) {
            notes << "zelmic: " << device << ": skipped: " << cause << '\n';
            continue;
        }
        // Lives for one turn of the loop, so the line is closed again before the next port is
        // tried and before a matching path is returned.
        ProbeLine line(options.link, device);
        if (line.result() != QUENVO_OK) {
            notes << "zelmic: " << device << ": skipped: " << describe_result(line.result()) << '\n';
            continue;
        }
        std::uint16_t ident = 0;
        std::uint32_t serial_number = 0;
        std::int32_t result = ZELMICSPI_GetIdent(line.handle(), &ident);
        // Asked only once the ident has been read; result then holds the first failure of the two
        // queries.
        if (result == ZELMICSPI_OK)
            result = ZELMICSPI_GetSerialNumber(line.handle(), &serial_number);
        if (result != ZELMICSPI_OK) {
            notes << "zelmic: " << device << ": no instrument answered: " << describe_result(result) << '\n';
            continue;
        }
        // A criterion that wasn't given accepts any value; those given must all hold.
        const bool matches = (!find.serial_number || *find.serial_number == serial_number) &&
                             (!find.ident || *find.ident == ident);
        notes << "zelmic: " << device << ": " << identity_text(ident, serial_number)
              << (matches ? ": the one asked for" : "") << '\n';
        if (matches)
            return device;
    }
    std::string patterns;
    for (const std::string &pattern : find.patterns)
        patterns += (patterns.empty() ? "" : ", ") + pattern;
    // Tells patterns that named no port at all from ports that were probed without a match.
    if (candidates.empty())
        throw DeviceError("no instrument with " + wanted_text(find) + ": --match " + patterns + " names no port");
    throw DeviceError("no instrument with " + wanted_text(find) + " among the " + std::to_string(candidates.size()) +
                      (candidates.size() == 1 ? " port" : " ports") + " --match names");
}

} // namespace zelmic::tool
