#include "run.h"

#include <optional>

#include "batch.h"
#include "errors.h"
#include "polling.h"
#include "report.h"
#include "result_codes.h"
#include "run_session.h"
#include "subcommands.h"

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
    const Subcommand &subcommand = subcommand_of(invocation.command.action);
    // Showing the trace is part of what the demo demonstrates.
    const bool show_trace = output.trace || invocation.command.action == Action::demo;
    Report report;
    int status = exit_ok;
    RunSession session;
    try {
        session.open(invocation, {show_trace, subcommand.identity == Identity::first}, report, err);
        try {
            subcommand.run(session.handle(), invocation.command, report);
        } catch (const DeviceError &e) {
            throw session.recover_from(e);
        }
    } catch (const DeviceError &e) {
        report.set_error(e);
        status = failure_exit_status(e);
    } catch (const UsageError &e) {
        report.set_error(e.what(), std::nullopt);
        status = exit_usage;
    } catch (const std::exception &e) {
        report.set_error(std::string("unexpected failure: ") + e.what(), std::nullopt);
        status = exit_failure;
    }
    if (show_trace && session.trace())
        report.set_trace(session.trace()->lines());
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
