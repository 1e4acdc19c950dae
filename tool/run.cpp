#include "run.h"

#include <optional>

#include "builtin_simulator.h"
#include "connection.h"
#include "errors.h"
#include "subcommands.h"
#include "report.h"
#include "trace_capture.h"
#include "zelmicspi.h"

namespace zelmic::tool {

int run(const Invocation &invocation, std::ostream &out, std::ostream &err)
{
    if (const auto alone = subcommand_of(invocation.command.action).run_alone)
        return alone(invocation, out, err);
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
        if (output.log) {
            report.set_log_file(trace->path());
            err << "zelmic: trace file " << trace->path() << '\n';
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
        status = exit_failure;
    } catch (const UsageError &e) {
        report.set_error(e.what(), std::nullopt);
        status = exit_usage;
    } catch (const std::exception &e) {
        report.set_error(std::string("unexpected failure: ") + e.what(), std::nullopt);
        status = exit_failure;
    }
    if (trace && show_trace)
        report.set_trace(trace->lines());
    report.print(out, err, output.json);
    return status;
}

} // namespace zelmic::tool
