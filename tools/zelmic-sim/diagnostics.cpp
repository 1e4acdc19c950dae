#include "diagnostics.h"

#include <climits>
#include <fstream>
#include <stdexcept>

#include "numbers.h"
#include "proxy.h"
#include "recording.h"

namespace zelmic::sim {

const char diagnostic_usage[] = R"(
Diagnostics:
  --replay FILE        answer as the instrument in FILE did: a recording made
                       with --proxy, or a trace file the library wrote (its
                       USB exchanges; with --serial, its block-mode ones)
  --keep-delays        with --replay: wait before each reply as recorded
  --unmatched ANSWER   with --replay, for a request FILE does not hold:
                       silence (the default) or a status word N
  --proxy DEVICE       forward between the pty and the instrument on DEVICE,
                       unchanged (with --serial: serial framing)
  --record FILE        with --proxy: write every exchange to FILE
  --baud N             with --proxy: DEVICE's baud rate, one the transports
                       offer (default 115200)
)";

namespace {

const char *required(const std::string &flag, const char *value)
{
    if (value == nullptr || *value == '\0')
        throw std::invalid_argument(flag + " needs a value");
    return value;
}

std::int64_t parse_number(const std::string &flag, const char *text, std::int64_t least, std::int64_t most)
{
    std::int64_t value = 0;
    if (std::string error = tool::checked_number(text, least, most, value); !error.empty())
        throw std::invalid_argument(flag + ": " + error);
    return value;
}

class SimulatorServed : public Served {
public:
    explicit SimulatorServed(Options options) : simulator_(std::move(options)) { simulator_.start(); }
    const std::string &device_path() const override { return simulator_.device_path(); }

private:
    Simulator simulator_;
};

class ProxyServed : public Served {
public:
    explicit ProxyServed(ProxyOptions options) : proxy_(std::move(options)) { proxy_.start(); }
    const std::string &device_path() const override { return proxy_.device_path(); }

private:
    Proxy proxy_;
};

} // namespace

bool parse_diagnostic_flag(const std::string &flag, const std::function<const char *()> &value,
                           DiagnosticOptions &diagnostics)
{
    if (flag == "--replay") {
        diagnostics.replay = required(flag, value());
    } else if (flag == "--proxy") {
        diagnostics.proxy = required(flag, value());
    } else if (flag == "--record") {
        diagnostics.record = required(flag, value());
    } else if (flag == "--keep-delays") {
        diagnostics.keep_delays = true;
    } else if (flag == "--baud") {
        // Checked here, with the other flags, rather than when the device
        // is opened: a bad rate fails before anything is set up.
        if (std::string error = tool::checked_baud_rate(required(flag, value()), diagnostics.baud); !error.empty())
            throw std::invalid_argument(flag + ": " + error);
    } else if (flag == "--unmatched") {
        const std::string answer = required(flag, value());
        if (answer == "silence") {
            diagnostics.unmatched = UnmatchedAnswer{};
        } else {
            diagnostics.unmatched.silence = false;
            diagnostics.unmatched.status =
                static_cast<std::int32_t>(parse_number(flag, answer.c_str(), INT32_MIN, UINT32_MAX));
        }
    } else {
        return false;
    }
    return true;
}

void check_diagnostic_flags(const DiagnosticOptions &diagnostics, const Options &options)
{
    if (!diagnostics.replay.empty() && !diagnostics.proxy.empty())
        throw std::invalid_argument("--replay and --proxy don't go together");
    if (!diagnostics.proxy.empty() && diagnostics.record.empty())
        throw std::invalid_argument("--proxy needs --record FILE");
    if (diagnostics.proxy.empty() && !diagnostics.record.empty())
        throw std::invalid_argument("--record needs --proxy DEVICE");
    if (diagnostics.replay.empty() && (diagnostics.keep_delays || !diagnostics.unmatched.silence))
        throw std::invalid_argument("--keep-delays and --unmatched need --replay FILE");
    const Faults none;
    const Faults &faults = options.faults;
    const bool faulty = faults.stray_bytes != none.stray_bytes || faults.delay_ms != none.delay_ms ||
                        faults.truncate_to != none.truncate_to || faults.extra_bytes != none.extra_bytes ||
                        faults.no_reply || faults.hang_up_mid_reply;
    if ((!diagnostics.replay.empty() || !diagnostics.proxy.empty()) && faulty)
        throw std::invalid_argument("the faults apply to the simulator's own answers, not to --replay or --proxy");
}

std::unique_ptr<Served> start_serving(const Options &options, const DiagnosticOptions &diagnostics,
                                      std::function<void(const std::string &)> report)
{
    if (!diagnostics.proxy.empty()) {
        ProxyOptions proxy;
        proxy.device = diagnostics.proxy;
        proxy.baud = diagnostics.baud;
        proxy.framing = options.framing;
        proxy.record_path = diagnostics.record;
        return std::make_unique<ProxyServed>(std::move(proxy));
    }
    if (diagnostics.replay.empty())
        return std::make_unique<SimulatorServed>(options);

    std::ifstream in(diagnostics.replay, std::ios::binary);
    if (!in)
        throw std::runtime_error("zelmic-sim: can't read " + diagnostics.replay);
    Recording recording;
    try {
        recording = load_replay(in, options.framing);
    } catch (const std::runtime_error &e) {
        throw std::runtime_error("zelmic-sim: " + diagnostics.replay + ": " + e.what());
    }
    Options replaying = options;
    replaying.framing = recording.framing;
    auto replay = std::make_shared<Replay>(std::move(recording), diagnostics.unmatched, diagnostics.keep_delays,
                                           std::move(report));
    replaying.responder = [replay](const std::vector<std::uint8_t> &request) { return replay->answer(request); };
    return std::make_unique<SimulatorServed>(std::move(replaying));
}

} // namespace zelmic::sim
