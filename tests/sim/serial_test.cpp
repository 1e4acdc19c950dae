// The serial line's framing, and the two ways the library fills a command
// request's bytes 1-6 on it.
#include "fixture.h"

#include "serial_frame.h"

#include <gtest/gtest.h>

using namespace simtest;
using zelmic::sim::Framing;
using zelmic::sim::Instrument;
using zelmic::sim::Options;

namespace {

class SerialSim : public SimulatorTest {
protected:
    void start(bool block_mode)
    {
        Options options;
        options.framing = Framing::serial;
        options.block_mode = block_mode;
        SimulatorTest::start(options);
    }
};

const Bytes no2_default = bytes(Instrument{}.no2_addition);

TEST_F(SerialSim, BlockModeChecksIdentityInCrcFrames)
{
    start(true);
    EXPECT_EQ(client->serial_exchange({0x42}), (Bytes{0, 0, 0, 0, 0x34, 0x12}));
    EXPECT_EQ(client->serial_exchange(command(0x2506)), no2_default);
    EXPECT_EQ(client->serial_exchange(command(0x2506 | 0x8000, Bytes(7, 0x22))), le(0, 4));
    EXPECT_EQ(client->serial_exchange(command(0x2506)), Bytes(7, 0x22));
    EXPECT_EQ(client->serial_exchange(capacity_command(0x2506, 7)),
              le(static_cast<std::uint32_t>(zelmic::sim::status_identity_mismatch), 4));
}

TEST_F(SerialSim, FrameWithBadCrcIsDroppedUnanswered)
{
    start(true);
    Bytes corrupt = quenvo::serial_frame::encode(Bytes{0x40}.data(), 1);
    corrupt.back() ^= 0x01;
    client->send(corrupt);
    EXPECT_EQ(client->serial_exchange({0x42}), (Bytes{0, 0, 0, 0, 0x34, 0x12})) << "the first reply is the second request's";
    // The count moves once the reply is out, so it may trail the read.
    ASSERT_TRUE(sim->wait_for_requests(1, patience));
    EXPECT_EQ(sim->requests_served(), 1u);
    EXPECT_EQ(sim->last_request(), Bytes{0x42});
}

TEST_F(SerialSim, OutOfBlockModeTheReplyCapacityRules)
{
    start(false);
    struct Case {
        const char *name;
        Bytes request;
        Bytes reply;
    };
    const Case cases[] = {
        {"room for all of it", capacity_command(0x2506, 7), no2_default},
        {"more room than needed", capacity_command(0x2506, 1000), no2_default},
        {"cut to 3", capacity_command(0x2506, 3), Bytes(no2_default.begin(), no2_default.begin() + 3)},
        {"no room at all", capacity_command(0x2604, 0), {}},
        {"status word cut to 2", capacity_command(0x2100 | 0x8000, 2), Bytes{0x04, 0x01}},
        {"method call cut to 5", capacity_command(0x2605, 5, {0x02, 0x03}, 1), Bytes{0x05, 0, 0, 0, 0x05}},
        {"identification carries no capacity", {0x40}, Bytes{0, 0, 0, 0, 0xE8, 0x03, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client->serial_exchange(c.request), c.reply);
    }
    // Bytes 1-6 hold no identity here, so any link class and capacity pass.
    EXPECT_EQ(client->serial_exchange(capacity_command(0x2906 | 0x8000, 4, Bytes(3, 0x11), 2)), le(0, 4));
    EXPECT_EQ(sim->instrument().store.at(0x2906), Bytes(3, 0x11));
    EXPECT_EQ(sim->last_request(), capacity_command(0x2906 | 0x8000, 4, Bytes(3, 0x11), 2));
}

TEST_F(SerialSim, BlockModeCanBeSwitchedWhileServing)
{
    start(false);
    EXPECT_EQ(client->serial_exchange(capacity_command(0x2100, 4)), (Bytes{0x4D, 0x3C, 0x2B, 0x1A}));
    sim->set_block_mode(true);
    EXPECT_EQ(client->serial_exchange(capacity_command(0x2100, 4)),
              le(static_cast<std::uint32_t>(zelmic::sim::status_identity_mismatch), 4));
    EXPECT_EQ(client->serial_exchange(command(0x2100)), (Bytes{0x4D, 0x3C, 0x2B, 0x1A}));
}

} // namespace
