#include "batch.h"

#include "errors.h"
#include "report.h"
#include "result_codes.h"
#include "run_session.h"
#include "subcommands.h"

namespace zelmic::tool {

namespace {

// Wide enough for every subcommand's labels, so that the blocks line up.
constexpr std::size_t batch_label_width = 20;

} // namespace

int run_batch(const Invocation &invocation, std::ostream &out, std::ostream &err)
{
    const OutputOptions &output = invocation.output;
    std::vector<BatchLine> lines;
    try {
        InputFile in(invocation.command.file, "the batch file");
        lines = read_batch(in);
    } catch (const UsageError &e) {
        err << "zelmic: " << e.what() << '\n';
        return exit_usage;
    } catch (const InputError &e) {
        err << "zelmic: " << e.what() << '\n';
        return exit_failure;
    }
    // Once for the whole batch: the identity stays the library's.
    bool needs_identity = false;
    for (const BatchLine &line : lines)
        needs_identity = needs_identity || subcommand_of(line.command.action).identity == Identity::first;
    RunSession session;
    Report open_failure;
    if (const auto failed = session.try_open(invocation, {false, needs_identity}, err, open_failure)) {
        // A JSON-lines reader gets the failure as it gets every line's.
        if (output.json)
            open_failure.print_reading(out, true);
        return *failed;
    }

    int status = exit_ok;
    for (const BatchLine &line : lines) {
        Report report;
        const std::string where = "line " + std::to_string(line.number);
        report.add("line", line.number, "line", std::to_string(line.number) + ": " + line.text);
        bool failed = false;
        bool line_gone = false;
        try {
            if (!session.connected()) {
                session.reconnect(err);
                report.add("reconnected", true, "reconnected", "yes");
            }
            subcommand_of(line.command.action).run(session.handle(), line.command, report);
        } catch (const DeviceError &e) {
            const DeviceError failure = session.recover_from(e);
            report.set_error(failure, where);
            status = failure_exit_status(failure);
            failed = true;
            line_gone = !session.connected();
        }
        if (output.json) {
            report.print_reading(out, true, output.dump);
        } else {
            // Every block alike, its failure among its lines: stdout alone
            // tells what became of each line.
            report.print(out, err, false, output.dump, batch_label_width, true);
        }
        // With --reconnect a line that went away is no reason to stop.
        if (failed && !invocation.command.keep_going && !line_gone) {
            err << "zelmic: stopped at " << where << " (--keep-going runs the rest)\n";
            break;
        }
    }
    if (session.reconnects() > 0)
        err << "zelmic: " << session.reconnects() << (session.reconnects() == 1 ? " reconnect" : " reconnects") << '\n';
    return status;
}

} // namespace zelmic::tool
