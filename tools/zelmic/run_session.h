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
    // that goes to err as "zelmic: <why>", and its exit status is returned.
    // Nothing when the session is open.
    std::optional<int> try_open(const Invocation &invocation, Options options, std::ostream &err);

    // Once open.
    std::uint32_t handle() const { return connection_->handle(); }

    // For a call that failed: when its exchange may have left a reply on
    // its way (may_leave_reply_in_flight), neither a later call nor the next
    // run may take that reply for its own, so the line is left to go quiet
    // and purged. Returns the failure as the run reports it: with "the line
    // was closed" when the line was found hung up meanwhile.
    DeviceError recover_from(const DeviceError &error);

    // The trace, once it has started; null before.
    const TraceCapture *trace() const { return trace_ ? &*trace_ : nullptr; }

private:
    // Starts the trace and says where it goes, or warns that it can't.
    void start_trace(bool keep_file, bool show_trace, Report &report, std::ostream &err);

    std::optional<TraceCapture> trace_;
    std::optional<Connection> connection_; // declared after the trace, so it closes first
};

} // namespace zelmic::tool
