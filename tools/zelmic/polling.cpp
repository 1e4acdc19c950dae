#include "polling.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "errors.h"
#include "interrupt.h"
#include "result_codes.h"
#include "run_session.h"
#include "subcommands.h"
#include "timestamp.h"

namespace zelmic::tool {

namespace {

struct Tally {
    std::uint32_t readings = 0;
    std::uint32_t failed = 0;
    int last_failure = exit_ok;
};

void print_summary(const Tally &tally, std::uint32_t reconnects, std::chrono::steady_clock::duration took,
                   bool interrupted, std::ostream &err)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(took).count());
    err << "zelmic: " << tally.readings << (tally.readings == 1 ? " reading" : " readings") << " in " << seconds
        << " s: " << tally.readings - tally.failed << " succeeded, " << tally.failed << " failed"
        << (reconnects > 0 ? ", " + std::to_string(reconnects) + (reconnects == 1 ? " reconnect" : " reconnects") : "")
        << (interrupted ? " (interrupted)" : "") << '\n';
}

} // namespace

int run_polled(const Invocation &invocation, std::ostream &out, std::ostream &err)
{
    using clock = std::chrono::steady_clock;
    const CommandArgs &args = invocation.command;
    const Subcommand &subcommand = subcommand_of(args.action);
    if (invocation.output.trace)
        err << "zelmic: --trace shows no lines when polling; --log keeps them in the trace file\n";
    interrupt::catch_interrupts();

    RunSession session;
    Report open_failure;
    if (const auto failed =
            session.try_open(invocation, {false, subcommand.identity == Identity::first}, err, open_failure)) {
        // A JSON-lines reader gets the failure as it gets every reading's.
        if (invocation.output.json)
            open_failure.print_reading(out, true);
        return *failed;
    }

    Tally tally;
    const auto start = clock::now();
    // The schedule, begun again after a reconnect rather than caught up on.
    auto schedule_start = start;
    std::uint32_t scheduled = 0;
    const auto interval = std::chrono::milliseconds(*args.interval_ms);
    while (args.count == 0 || tally.readings < args.count) {
        // Readings keep to their schedule, however long each one takes.
        if (scheduled > 0) {
            const auto due = schedule_start + interval * scheduled;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - clock::now()).count();
            if (left > 0 && interrupt::wait(static_cast<std::uint32_t>(left)))
                break;
        }
        if (interrupt::interrupted())
            break;
        Report reading;
        // A reading's time is when it was taken: after the line came back.
        std::optional<DeviceError> lost;
        bool reconnected = false;
        if (!session.connected()) {
            try {
                session.reconnect(err);
                reconnected = true;
                schedule_start = clock::now();
                scheduled = 0;
            } catch (const DeviceError &e) {
                lost = e;
            }
        }
        const std::string time = utc_timestamp(std::chrono::system_clock::now());
        reading.add("time", time, "", time);
        if (reconnected)
            reading.add("reconnected", true, "", "(reconnected)");
        try {
            if (lost)
                throw *lost;
            subcommand.run(session.handle(), args, reading);
        } catch (const DeviceError &e) {
            const DeviceError failure = session.recover_from(e);
            reading.set_error(failure);
            ++tally.failed;
            tally.last_failure = failure_exit_status(failure);
        }
        ++tally.readings;
        ++scheduled;
        reading.print_reading(out, invocation.output.json, invocation.output.dump);
        if (!out)
            break;
    }
    print_summary(tally, session.reconnects(), clock::now() - start, interrupt::interrupted(), err);
    return tally.last_failure;
}

} // namespace zelmic::tool
