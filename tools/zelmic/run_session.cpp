#include "run_session.h"

#include "builtin_simulator.h"
#include "families/families.h"
#include "result_codes.h"
#include "zelmicspi.h"

namespace zelmic::tool {

void RunSession::open(const Invocation &invocation, Options options, Report &report, std::ostream &err)
{
    const OutputOptions &output = invocation.output;
    if (invocation.connection.device.empty())
        check_builtin_simulator();
    trace_.emplace(output.log, options.show_trace);
    if (output.log && trace_->file_writable()) {
        report.set_log_file(trace_->path());
        err << "zelmic: trace file " << trace_->path() << '\n';
    } else if (output.log) {
        err << "zelmic: warning: the trace file " << trace_->path()
            << " could not be created; the run goes on without it\n";
    }
    connection_.emplace(invocation.connection, err);
    if (!options.identify)
        return;
    try {
        identify(connection_->handle(), report);
    } catch (const DeviceError &e) {
        recover_from(e);
        throw;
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

void RunSession::recover_from(const DeviceError &error)
{
    if (connection_ && error.code() == ZELMICSPI_ERR_READ)
        connection_->settle();
}

} // namespace zelmic::tool
