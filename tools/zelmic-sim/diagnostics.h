// zelmic-sim's diagnostic modes: --replay (answer as a recorded instrument)
// and --proxy (forward to a real one and record it), beside the plain
// simulator: the flags that go with them, and the start of whichever the
// flags ask for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "replay.h"
#include "simulator.h"

namespace zelmic::sim {

struct DiagnosticOptions {
    std::string replay;         // --replay FILE
    std::string proxy;          // --proxy DEVICE
    std::string record;         // --record FILE
    bool keep_delays = false;   // --keep-delays
    UnmatchedAnswer unmatched;  // --unmatched silence|STATUS
    std::uint32_t baud = 115200; // --baud N
};

// Throws std::invalid_argument when the flags don't go together.
void check_diagnostic_flags(const DiagnosticOptions &diagnostics, const Options &options);

// Something serving an application on a pty until it is destroyed.
class Served {
public:
    virtual ~Served() = default;
    virtual const std::string &device_path() const = 0;
};

// Starts the simulator, a replay of diagnostics.replay, or the proxy.
// Unmatched requests of a replay are reported through report. Throws
// std::runtime_error.
std::unique_ptr<Served> start_serving(const Options &options, const DiagnosticOptions &diagnostics,
                                      std::function<void(const std::string &)> report);

} // namespace zelmic::sim
