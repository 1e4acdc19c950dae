#include "run.h"

#include <optional>

#include "builtin_simulator.h"
#include "connection.h"
#include "batch.h"
#include "errors.h"
#include "polling.h"
#include "subcommands.h"
#include "report.h"
#include "result_codes.h"
#include "trace_capture.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

// Results a script never got are a failure, as a full disk or a closed pipe
// would make them.
int checked_output(int status, std::ostream &out, std::ostream &err)
{
    if (out.flush())
        return status;
    err << "zelmic: can't write the results to stdout\n";
    return status == exit_ok ? exit_failure : status;
}

int run_connected(const Invocation &invocation, std::ostream &out, std::ostream &err)
{
    const OutputOptions &output = invocation.output;
    // Showing the trace is part of what the demo demonstrates.
    const bool show_trace = output.trace || invocation.command.action == Action::demo;
    Report report;
    int status = exit_ok;
    std::optional<TraceCapture> trace;
    try {
        // A run that can't go ahead is refused before the trace starts, so
        // that it prints its message and nothing else.
        if (invocation.connection.device.empty())
            check_builtin_simulator();
        // Logging starts before the line is opened, so the trace also shows
        // the time-out being set.
        trace.emplace(output.log, show_trace);
        if (output.log && trace->file_writable()) {
            report.set_log_file(trace->path());
            err << "zelmic: trace file " << trace->path() << '\n';
        } else if (output.log) {
            err << "zelmic: warning: the trace file " << trace->path()
                << " could not be created; the run goes on without it\n";
        }
        Connection connection(invocation.connection, err);
        try {
            run_action(connection.handle(), invocation.command, report);
        } catch (const DeviceError &e) {
            // Neither a later call nor the next run may take a late reply
            // for its own.
            if (e.code() == ZELMICSPI_ERR_READ)
                connection.settle();
            throw;
        }
    } catch (const DeviceError &e) {
        report.set_error(e.what(), e.code());
        status = failure_exit_status(e);
    } catch (const UsageError &e) {
        report.set_error(e.what(), std::nullopt);
        status = exit_usage;
    } catch (const std::exception &e) {
        report.set_error(std::string("unexpected failure: ") + e.what(), std::nullopt);
        status = exit_failure;
    }
    if (trace && show_trace)
        report.set_trace(trace->lines());
    report.print(out, err, output.json, output.dump);
    return status;
}

} // namespace

int run(const Invocation &invocation, std::ostream &out, std::ostream &err)
{
    if (const auto alone = subcommand_of(invocation.command.action).run_alone)
        return checked_output(alone(invocation, out, err), out, err);
    if (invocation.command.action == Action::batch)
        return checked_output(run_batch(invocation, out, err), out, err);
    if (invocation.command.interval_ms)
        return checked_output(run_polled(invocation, out, err), out, err);
    return checked_output(run_connected(invocation, out, err), out, err);
}

} // namespace zelmic::tool
