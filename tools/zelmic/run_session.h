// What every run that talks to the instrument starts with, the single run, a
// polled one and a batch alike: the trace, the connection and the identity,
// in that order, with the same notes about the trace file.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "connection.h"
#include "errors.h"
#include "invocation.h"
#include "report.h"
#include "trace_capture.h"

namespace zelmic::tool {

class RunSession {
public:
    struct Options {
        bool show_trace = false; // the run shows its trace lines (--trace, the demo)
        bool identify = false;   // the instrument is identified before the run's own calls
    };

    // Refuses a run without a device in a build that has no simulator before
    // anything starts, so that it prints its message and nothing else. Then
    // starts the trace (before the line is opened, so that it also shows the
    // time-out being set); with --log names the trace file on err and in
    // report, or warns that the library will keep none (as --trace warns
    // when it can't keep its lines) and goes on; opens the connection;
    // and identifies the instrument into report when asked to. Throws
    // UsageError or DeviceError. What had started stays until the session
    // goes: the trace lines of a failed start tell where it stopped.
    void open(const Invocation &invocation, Options options, Report &report, std::ostream &err);

    // open(), for a run that shows nothing of its start but its failure:
    // that goes to err as "zelmic: <why>", and into failure (for a run that
    // prints its failures as JSON), and its exit status is returned.
    // Nothing when the session is open.
    std::optional<int> try_open(const Invocation &invocation, Options options, std::ostream &err, Report &failure);

    // Once open, and while connected.
    std::uint32_t handle() const { return connection_->handle(); }

    // Whether the line is open. With --reconnect a line that went away is
    // closed by recover_from() until reconnect() opens it again.
    bool connected() const { return connection_.has_value(); }

    // Opens the line again, as the session first did (the same path, which
    // follows a by-id or other link to wherever the device is now, or the
    // same --find), trying with a growing pause until it opens or a while
    // has gone by; then identifies the instrument and refuses one whose
    // serial number is not the one the session started with. Throws
    // DeviceError; the line stays closed then, for the next try.
    void reconnect(std::ostream &err);

    // How often reconnect() succeeded.
    std::uint32_t reconnects() const { return reconnects_; }

    // For a call that failed: when its exchange may have left a reply on
    // its way (may_leave_reply_in_flight), neither a later call nor the next
    // run may take that reply for its own, so the line is left to go quiet
    // and purged. Returns the failure as the run reports it: with "the line
    // was closed" when the line was found hung up meanwhile, or a hint at
    // the other framing when no reply began at all. With --reconnect, a line
    // that went away is closed, for reconnect().
    DeviceError recover_from(const DeviceError &error);

    // The trace, once it has started; null before.
    const TraceCapture *trace() const { return trace_ ? &*trace_ : nullptr; }

private:
    // Starts the trace and says where it goes, or warns that it can't.
    void start_trace(bool keep_file, bool show_trace, Report &report, std::ostream &err);

    // Opens the connection options_ name (finding the device first with
    // --find) and, when identify, identifies the instrument into report.
    void connect(bool identify, Report &report, std::ostream &err);

    ConnectionOptions options_;
    std::optional<std::uint32_t> serial_number_; // the instrument the session started with
    std::uint32_t reconnects_ = 0;
    std::optional<TraceCapture> trace_;
    std::optional<Connection> connection_; // declared after the trace, so it closes first
};

} // namespace zelmic::tool
