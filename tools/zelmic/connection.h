// The device handle a run talks through: a device opened with the
// transports, or the built-in simulator when no device was named.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "builtin_simulator.h"
#include "invocation.h"

namespace zelmic::tool {

enum class LineState { open, closed };

class Connection {
public:
    // Opens the device (or starts the simulator and opens its line), sets the
    // serial block mode and the USB time-out. Notes for people, such as the
    // simulator's line, go to notes. Throws DeviceError, or UsageError when
    // no device was named and the build has no simulator.
    Connection(const ConnectionOptions &options, std::ostream &notes);
    ~Connection(); // closes the handle, then stops the simulator
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    std::uint32_t handle() const { return handle_; }

    // After an exchange that may have left a reply on its way, to be taken
    // for the next request's reply: wait until the line has been quiet for
    // a while, then discard what is left. Returns closed when the line was
    // found hung up (a read the transport fails), open otherwise. The serial
    // transport needs none: it discards stale input at every exchange.
    LineState settle();

private:
    std::unique_ptr<BuiltinSimulator> simulator_;
    std::uint32_t handle_;
    bool usb_;
    std::uint32_t timeout_ms_;
};

} // namespace zelmic::tool
