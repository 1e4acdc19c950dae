#include "run_session.h"

#include <algorithm>
#include <sstream>

#include "builtin_simulator.h"
#include "instrument_finder.h"
#include "interrupt.h"
#include "quenvo.h"
#include "families/families.h"
#include "result_codes.h"
#include "trace_files.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

// Another instrument where the run's was: no line still on its way back.
class RefusedInstrument : public DeviceError {
public:
    explicit RefusedInstrument(const std::string &message) : DeviceError(message) {}
};

} // namespace

void RunSession::open(const Invocation &invocation, Options options, Report &report, std::ostream &err)
{
    const OutputOptions &output = invocation.output;
    // --find names the device once it has probed the candidates.
    if (invocation.connection.device.empty() && !invocation.connection.find)
        check_builtin_simulator();
    start_trace(output.log, options.show_trace, report, err);
    options_ = invocation.connection;
    // A line that comes back must be the same instrument: the session needs
    // its identity to tell.
    connect(options.identify || options_.reconnect, report, err);
}

void RunSession::connect(bool identify_it, Report &report, std::ostream &err)
{
    ConnectionOptions options = options_;
    if (options.find)
        options.device = find_instrument(options, err);
    connection_.emplace(options, err);
    if (!identify_it)
        return;
    std::uint32_t serial_number = 0;
    try {
        serial_number = identify(connection_->handle(), report);
    } catch (const DeviceError &e) {
        throw recover_from(e);
    }
    if (!serial_number_) {
        serial_number_ = serial_number;
    } else if (*serial_number_ != serial_number) {
        connection_.reset();
        throw RefusedInstrument("refused the instrument on " + (options.device.empty() ? "the line" : options.device) +
                          ": serial number " + std::to_string(serial_number) + ", not " +
                          std::to_string(*serial_number_) + " as when the run started");
    }
}

void RunSession::reconnect(std::ostream &err)
{
    connection_.reset();
    // From a tenth of a second, doubling to two, for about half a minute:
    // an adapter plugged back takes a second or two to show up.
    constexpr std::uint32_t first_pause_ms = 100;
    constexpr std::uint32_t longest_pause_ms = 2000;
    constexpr std::uint32_t patience_ms = 30000;
    std::uint32_t pause_ms = first_pause_ms;
    std::uint32_t waited_ms = 0;
    for (;;) {
        // Only the notes of the attempt that succeeds are worth showing.
        std::ostringstream notes;
        try {
            Report unshown;
            connect(true, unshown, notes);
            ++reconnects_;
            err << notes.str() << "zelmic: reconnected" << (options_.device.empty() ? "" : " to " + options_.device)
                << '\n';
            return;
        } catch (const RefusedInstrument &) {
            throw;
        } catch (const DeviceError &e) {
            connection_.reset();
            if (waited_ms >= patience_ms || interrupt::wait(pause_ms))
                throw DeviceError("the line went away and could not be opened again: " + std::string(e.what()),
                                  e.code(), e.ending());
            waited_ms += pause_ms;
            pause_ms = std::min(pause_ms * 2, longest_pause_ms);
        }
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

std::optional<int> RunSession::try_open(const Invocation &invocation, Options options, std::ostream &err,
                                        Report &failure)
{
    try {
        // The identity stays the library's for every later request; the
        // run's own output does not show it.
        Report unshown;
        open(invocation, options, unshown, err);
        return std::nullopt;
    } catch (const UsageError &e) {
        err << "zelmic: " << e.what() << '\n';
        failure.set_error(e.what(), std::nullopt);
        return exit_usage;
    } catch (const DeviceError &e) {
        err << "zelmic: " << e.what() << '\n';
        failure.set_error(e);
        return failure_exit_status(e);
    }
}

DeviceError RunSession::recover_from(const DeviceError &error)
{
    DeviceError failure = error;
    // A transport's I/O error is a line gone (an adapter unplugged, the
    // other end closed), as is a read or write of the exchange that failed.
    bool gone = error.code() == QUENVO_ERR_IO || error.ending() == ExchangeEnding::read_failed ||
                error.ending() == ExchangeEnding::write_failed;
    if (connection_ && error.code() && may_leave_reply_in_flight(*error.code(), error.ending())) {
        // The transports report a hang-up as any failed read or write; the
        // line, asked again, tells.
        if (connection_->settle() == LineState::closed) {
            failure = error.because("the line was closed");
            gone = true;
        }
    }
    // A reply that never began is what the other framing looks like.
    if (options_.link == Link::usb && error.ending() == ExchangeEnding::no_reply)
        failure = failure.because("no byte of a reply came (is the instrument set to serial framing? try --serial)");
    else if (options_.link == Link::serial && error.code() == QUENVO_ERR_TIMEOUT)
        failure = failure.because("no reply frame came (is the instrument set to USB framing? try --usb)");
    if (options_.reconnect && gone)
        connection_.reset();
    return failure;
}

} // namespace zelmic::tool
