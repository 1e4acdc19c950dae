#include "run_session.h"

#include "builtin_simulator.h"
#include "families/families.h"
#include "result_codes.h"
#include "trace_files.h"
#include "zelmicspi.h"

namespace zelmic::tool {

void RunSession::open(const Invocation &invocation, Options options, Report &report, std::ostream &err)
{
    const OutputOptions &output = invocation.output;
    if (invocation.connection.device.empty())
        check_builtin_simulator();
    start_trace(output.log, options.show_trace, report, err);
    connection_.emplace(invocation.connection, err);
    if (!options.identify)
        return;
    try {
        identify(connection_->handle(), report);
    } catch (const DeviceError &e) {
        throw recover_from(e);
    }
}

void RunSession::start_trace(bool keep_file, bool show_trace, Report &report, std::ostream &err)
{
    if (!keep_file && !show_trace)
        return;
    // A trace that can't be kept costs the run its trace, never the run.
    const char *goes_on = keep_file ? "; the run goes on without it\n" : "; the run goes on without its trace\n";
    try {
        trace_.emplace(keep_file, show_trace);
    } catch (const std::runtime_error &e) {
        err << "zelmic: warning: " << e.what() << goes_on;
        return;
    }
    if (keep_file && trace_->file()) {
        report.set_log_file(*trace_->file());
        err << "zelmic: trace file " << *trace_->file() << '\n';
    } else if (trace_->path() && !trace_->file()) {
        err << "zelmic: warning: the trace file " << *trace_->path() << " could not be created" << goes_on;
    } else if (!trace_->path()) {
        err << "zelmic: warning: no trace file: its path in the temporary directory would be too long (the library "
               "takes at most "
            << trace_files::longest_path << " units)" << goes_on;
    }
}

std::optional<int> RunSession::try_open(const Invocation &invocation, Options options, std::ostream &err)
{
    try {
        // The identity stays the library's for every later request; the
        // run's own output does not show it.
        Report unshown;
        open(invocation, options, unshown, err);
        return std::nullopt;
    } catch (const UsageError &e) {
        err << "zelmic: " << e.what() << '\n';
        return exit_usage;
    } catch (const DeviceError &e) {
        err << "zelmic: " << e.what() << '\n';
        return failure_exit_status(e);
    }
}

DeviceError RunSession::recover_from(const DeviceError &error)
{
    if (!connection_ || !error.code() || !may_leave_reply_in_flight(*error.code(), error.ending()))
        return error;
    // The transports report a hang-up as any failed read or write; the
    // line, asked again, tells.
    if (connection_->settle() == LineState::closed)
        return error.because("the line was closed");
    return error;
}

} // namespace zelmic::tool
