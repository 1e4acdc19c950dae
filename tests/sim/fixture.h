// A simulator started in-process as a test asks, and a client on its pty.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "client.h"
#include "simulator.h"

namespace simtest {

class SimulatorTest : public ::testing::Test {
protected:
    // Starts a simulator and connects; a second start replaces both.
    void start(zelmic::sim::Options options = {})
    {
        sim = std::make_unique<zelmic::sim::Simulator>(std::move(options));
        sim->start();
        client = std::make_unique<Client>(sim->device_path());
    }

    std::unique_ptr<zelmic::sim::Simulator> sim;
    std::unique_ptr<Client> client;
};

} // namespace simtest
