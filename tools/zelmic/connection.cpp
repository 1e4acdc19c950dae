#include "connection.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "errors.h"
#include "network_devices.h"
#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "result_codes.h"
#include "serial_devices.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

const char *link_name(Link link) { return link == Link::usb ? "USB" : "serial"; }

std::string start_simulator(std::unique_ptr<BuiltinSimulator> &simulator, const ConnectionOptions &options,
                            std::ostream &notes)
{
    simulator = start_builtin_simulator(options);
    notes << "zelmic: no device given: using the built-in simulator (" << link_name(options.link) << " framing"
          << (options.block_mode ? ", block mode" : "") << ") on " << simulator->device_path() << '\n';
    return simulator->device_path();
}

} // namespace

Connection::Connection(const ConnectionOptions &options, std::ostream &notes)
    : handle_(ZELMICSPI_INVALID_HANDLE), usb_(options.link == Link::usb),
      timeout_ms_(options.timeout_ms.value_or(QUENVOUSB_DEFAULT_TIMEOUT_MS))
{
    std::string device = options.device;
    if (device.empty())
        device = start_simulator(simulator_, options, notes);

    std::int32_t result = 0;
    if (options.link == Link::usb) {
        result = QUENVOUSB_Open(device.c_str(), options.baud, &handle_);
    } else {
        // Block mode is one switch for the whole process: set it either way
        // so that the run does what its command line says.
        QUENVOSERIAL_SetBlockmode(options.block_mode ? 1 : 0);
        result = QUENVOSERIAL_Open(device.c_str(), options.baud, &handle_);
    }
    if (result != QUENVO_OK) {
        handle_ = ZELMICSPI_INVALID_HANDLE;
        // The transports say only that it failed; the device itself tells why.
        std::string cause;
        if (result == QUENVO_ERR_OPEN)
            cause = network_devices::is_network_name(device) ? network_devices::open_failure_cause(device)
                                                             : serial_devices::open_failure_cause(device);
        throw DeviceError(std::string("can't open ") + link_name(options.link) + " device " + device + ": " +
                              describe_result(result) + (cause.empty() ? "" : ": " + cause),
                          result);
    }

    if (options.timeout_ms) {
        if (options.link == Link::serial) {
            notes << "zelmic: --timeout applies to USB only; the serial link keeps the library's time-outs\n";
        } else if (std::int32_t set = ZELMICSPI_SetTimeout(handle_, *options.timeout_ms); set != ZELMICSPI_OK) {
            ZELMICSPI_Close(handle_);
            throw DeviceError("setting the time-out (ZELMICSPI_SetTimeout) failed: " + describe_result(set), set);
        }
    }
}

LineState Connection::settle()
{
    if (!usb_)
        return LineState::open;
    // Quiet means no byte for one time-out, and never less than half a
    // second: an instrument that missed a short time-out is seldom much later
    // than that. A line that never goes quiet is given up on after a while.
    constexpr std::uint32_t least_quiet_ms = 500;
    constexpr int most_rounds = 20;
    const std::uint32_t quiet_ms = std::max(timeout_ms_, least_quiet_ms);
    if (QUENVOUSB_SetTimeout(handle_, quiet_ms) != QUENVO_OK)
        return LineState::open;
    std::uint8_t scratch[256];
    LineState line = LineState::open;
    for (int round = 0; round < most_rounds; ++round) {
        std::uint32_t count = 0;
        const std::int32_t read = QUENVOUSB_Read(handle_, scratch, sizeof scratch, &count);
        // A hung-up line (a USB adapter unplugged, a pty's other end gone)
        // fails every read, at once.
        if (read == QUENVO_ERR_IO)
            line = LineState::closed;
        if (read != QUENVO_OK || count == 0)
            break;
    }
    QUENVOUSB_Purge(handle_);
    QUENVOUSB_SetTimeout(handle_, timeout_ms_);
    return line;
}

Connection::~Connection()
{
    if (handle_ != ZELMICSPI_INVALID_HANDLE)
        ZELMICSPI_Close(handle_);
}

} // namespace zelmic::tool
