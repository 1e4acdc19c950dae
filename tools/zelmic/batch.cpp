#include "batch.h"

#include "errors.h"
#include "report.h"
#include "result_codes.h"
#include "run_session.h"
#include "subcommands.h"

namespace zelmic::tool {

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
    if (const auto failed = session.try_open(invocation, {false, needs_identity}, err))
        return *failed;

    int status = exit_ok;
    for (const BatchLine &line : lines) {
        Report report;
        const std::string where = "line " + std::to_string(line.number);
        report.add("line", line.number, "line", std::to_string(line.number) + ": " + line.text);
        bool failed = false;
        try {
            subcommand_of(line.command.action).run(session.handle(), line.command, report);
        } catch (const DeviceError &e) {
            const DeviceError failure = session.recover_from(e);
            report.set_error(failure, where);
            status = failure_exit_status(failure);
            failed = true;
        }
        if (output.json)
            report.print_reading(out, true);
        else
            report.print(out, err, false, output.dump);
        if (failed && output.json)
            err << "zelmic: " << where << " failed\n";
        if (failed && !invocation.command.keep_going) {
            err << "zelmic: stopped at " << where << " (--keep-going runs the rest)\n";
            break;
        }
    }
    return status;
}

} // namespace zelmic::tool
