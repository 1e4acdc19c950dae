// The serial line, in block mode and out of it: the library frames and
// traces differently, and the simulator checks what it gets accordingly.
#include "e2e.h"

namespace tooltest {
namespace {

bool has_prefix(const nlohmann::json &trace, const std::string &prefix)
{
    for (const auto &line : trace) {
        if (line.get<std::string>().rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

TEST_F(Zelmic, BuiltInSimulatorWithSerialFraming)
{
    for (bool block_mode : {false, true}) {
        std::vector<std::string> args = {"--serial", "no2", "get", "--json", "--trace"};
        if (block_mode)
            args.push_back("--block-mode");
        Outcome outcome = zelmic(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.err.find(block_mode ? "(serial framing, block mode)" : "(serial framing)"), std::string::npos)
            << outcome.err;
        nlohmann::json document = json_of(outcome);
        EXPECT_EQ(document["no2_addition"], "10 21 32 43 54 65 76");
        // Only block-mode traffic is traced; the typed call's line always is.
        EXPECT_EQ(has_prefix(document["trace"], "BT>"), block_mode);
        EXPECT_TRUE(has_prefix(document["trace"], "III GET QUENVO_NO2_ADDITION"));
    }
}

TEST_F(Zelmic, SimulatorProcessOnASerialLine)
{
    for (bool block_mode : {false, true}) {
        SimProcess sim(block_mode ? std::vector<std::string>{"--serial", "--block-mode"}
                                  : std::vector<std::string>{"--serial"});
        std::vector<std::string> args = {"--serial", sim.path(), "--json"};
        if (block_mode)
            args.push_back("--block-mode");
        auto run = [&](std::vector<std::string> more) {
            more.insert(more.begin(), args.begin(), args.end());
            Outcome outcome = zelmic(more);
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            return json_of(outcome);
        };
        EXPECT_EQ(run({"identify"})["serial_number"], 1000);
        run({"o2ref", "set", "01 02 03 04 05 06 07"});
        EXPECT_EQ(run({"o2ref", "get"})["o2_reference"], "01 02 03 04 05 06 07");
        EXPECT_EQ(run({"boxes"})["box_count"], 3);
        EXPECT_EQ(sim.stop(), 0);
    }
}

TEST_F(Zelmic, BlockModeMismatchIsReported)
{
    // A block-mode instrument checks the identity fields that the library
    // rewrites outside block mode: the instrument refuses the request.
    SimProcess sim({"--serial", "--block-mode"});
    Outcome outcome = zelmic({"--serial", sim.path(), "no2", "get"});
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find("reading the NO2 addition (ZELMICSPI_GetNO2Addition) failed: "), std::string::npos)
        << outcome.err;
}

} // namespace
} // namespace tooltest
