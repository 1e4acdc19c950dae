/*
 * Decides what answers on the pty: the simulator itself, the simulator answering from a recording,
 * or a proxy to a real device. check_diagnostic_flags runs while the command line is being parsed,
 * so start_serving takes the combination as settled and simply tests for the proxy first, then the
 * replay. A replay is the plain simulator with a responder put in its options. Each choice is
 * wrapped in a Served that starts its member on construction, so a failed start throws and no
 * Served comes back.
 */
#include "diagnostics.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "proxy.h"
#include "recording.h"

namespace zelmic::sim {

namespace {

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
    // Faults are compared with a default-made set, so a fault flag given its default value can't
    // be told from one left out, and passes.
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
        // Of options only the framing is handed on: faults and --verbose have been refused beside
        // --proxy by now.
        ProxyOptions proxy;
        proxy.device = diagnostics.proxy;
        proxy.baud = diagnostics.baud;
        proxy.framing = options.framing;
        proxy.record_path = diagnostics.record;
        return std::make_unique<ProxyServed>(std::move(proxy));
    }
    if (diagnostics.replay.empty())
        return std::make_unique<SimulatorServed>(options);

    // Cleared so that an old error isn't reported as the reason this open failed.
    errno = 0;
    std::ifstream in(diagnostics.replay, std::ios::binary);
    if (!in) {
        // The stream keeps no reason; the open beneath it left one in errno.
        const std::string reason = errno != 0 ? std::strerror(errno) : "it can't be opened";
        throw std::runtime_error("zelmic-sim: can't read " + diagnostics.replay + ": " + reason);
    }
    Recording recording;
    try {
        recording = load_replay(in, options.framing);
    } catch (const std::runtime_error &e) {
        throw std::runtime_error("zelmic-sim: " + diagnostics.replay + ": " + e.what());
    }
    Options replaying = options;
    replaying.framing = recording.framing;
    // Shared because std::function needs a callable it can copy: every copy of the responder then
    // answers from one Replay, which lives as long as the last copy. The framing is read above,
    // before recording is moved from.
    auto replay = std::make_shared<Replay>(std::move(recording), diagnostics.unmatched, diagnostics.keep_delays,
                                           std::move(report));
    replaying.responder = [replay](const std::vector<std::uint8_t> &request) { return replay->answer(request); };
    return std::make_unique<SimulatorServed>(std::move(replaying));
}

} // namespace zelmic::sim
