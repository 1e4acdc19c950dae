#include <stdexcept>

#include "builtin_simulator.h"
#include "errors.h"
#include "simulator.h"

namespace zelmic::tool {

namespace {

class PtySimulator : public BuiltinSimulator {
public:
    explicit PtySimulator(const sim::Options &options) : simulator_(options) {}
    void start() { simulator_.start(); }
    std::string device_path() const override { return simulator_.device_path(); }

private:
    sim::Simulator simulator_;
};

} // namespace

void check_builtin_simulator() {}

std::unique_ptr<BuiltinSimulator> start_builtin_simulator(const ConnectionOptions &options)
{
    sim::Options sim_options;
    sim_options.framing = options.link == Link::usb ? sim::Framing::usb : sim::Framing::serial;
    sim_options.block_mode = options.block_mode;
    auto simulator = std::make_unique<PtySimulator>(sim_options);
    try {
        simulator->start();
    } catch (const std::runtime_error &e) {
        throw DeviceError(std::string("can't start the built-in simulator: ") + e.what());
    }
    return simulator;
}

} // namespace zelmic::tool
