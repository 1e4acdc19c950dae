// Misbehaviour on demand. Where a fault's point is that nothing more comes,
// the test clears the fault and checks that the next bytes on the line are
// the next request's reply, whole: waiting for silence would be slow and
// would prove less.
#include "fixture.h"

#include "serial_frame.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace simtest;
using zelmic::sim::Faults;
using zelmic::sim::Framing;
using zelmic::sim::Options;

namespace {

const Bytes ident_reply{0, 0, 0, 0, 0x34, 0x12};
const Bytes serial_number_reply{0, 0, 0, 0, 0xE8, 0x03, 0, 0};

class FaultySim : public SimulatorTest {
protected:
    void start(const Faults &faults, Framing framing = Framing::usb)
    {
        Options options;
        options.framing = framing;
        options.faults = faults;
        SimulatorTest::start(options);
    }
    // Once the faulty request is dealt with, the next one is served straight.
    void expect_clean_reply_after(std::uint64_t served)
    {
        ASSERT_TRUE(sim->wait_for_requests(served, patience));
        sim->set_faults({});
        client->send(usb_frame({0x40}));
        EXPECT_EQ(client->read(5 + 8), usb_frame(serial_number_reply));
    }
};

TEST_F(FaultySim, StrayBytesComeBeforeTheFrameAndAreNeverTheLeadByte)
{
    Faults faults;
    faults.stray_bytes = 40;
    start(faults);
    client->send(usb_frame({0x42}));
    const Bytes stray = client->read(40);
    ASSERT_EQ(stray.size(), 40u);
    EXPECT_EQ(std::count(stray.begin(), stray.end(), 0x22), 0);
    EXPECT_EQ(client->read(5 + 6), usb_frame(ident_reply));
    expect_clean_reply_after(1);
}

TEST_F(FaultySim, DelayHoldsTheReplyBack)
{
    Faults faults;
    faults.delay_ms = 150;
    start(faults);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(client->usb_exchange({0x42}), ident_reply);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(150));
}

TEST_F(FaultySim, TruncatedReplyStopsAfterTheGivenBytes)
{
    for (std::int32_t cut : {0, 3, 7, 100}) {
        SCOPED_TRACE(cut);
        Faults faults;
        faults.truncate_to = cut;
        start(faults);
        client->send(usb_frame({0x42}));
        const Bytes whole = usb_frame(ident_reply);
        const auto sent = std::min<std::size_t>(whole.size(), static_cast<std::size_t>(cut));
        if (sent > 0) {
            EXPECT_EQ(client->read(sent), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(sent)));
        }
        expect_clean_reply_after(1);
    }
}

TEST_F(FaultySim, ExtraBytesLengthenTheReplyAndItsLength)
{
    Faults faults;
    faults.extra_bytes = 3;
    start(faults);
    EXPECT_EQ(client->usb_exchange({0x42}), cat(ident_reply, {0xEE, 0xEE, 0xEE}));

    // On serial the CRC covers them, and they come after the capacity cut.
    start(faults, Framing::serial);
    EXPECT_EQ(client->serial_exchange(capacity_command(0x2506, 2)), (Bytes{0x10, 0x21, 0xEE, 0xEE, 0xEE}));
}

TEST_F(FaultySim, NoReplySwallowsTheRequestButStillActsOnIt)
{
    Faults faults;
    faults.no_reply = true;
    start(faults);
    client->send(usb_frame(command(0x1008 | 0x8000, {0x01})));
    expect_clean_reply_after(1);
    EXPECT_EQ(client->usb_exchange(command(0x1008)), Bytes{0x01});
}

TEST_F(FaultySim, HangUpSendsPartOfTheFrameThenClosesTheLine)
{
    struct Case {
        Framing framing;
        std::int32_t truncate_to;
        Bytes frame;
        std::size_t sent;
    };
    const Bytes usb = usb_frame(ident_reply);
    const Bytes serial = quenvo::serial_frame::encode(ident_reply.data(), 6);
    const Case cases[] = {
        {Framing::usb, -1, usb, usb.size() / 2},
        {Framing::usb, 7, usb, 7},
        {Framing::serial, -1, serial, serial.size() / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        Faults faults;
        faults.hang_up_mid_reply = true;
        faults.truncate_to = c.truncate_to;
        start(faults, c.framing);
        client->send(c.framing == Framing::usb ? usb_frame({0x42}) : quenvo::serial_frame::encode(Bytes{0x42}.data(), 1));
        EXPECT_EQ(client->read(c.frame.size()), Bytes(c.frame.begin(), c.frame.begin() + static_cast<std::ptrdiff_t>(c.sent)));
        EXPECT_TRUE(client->closed());
        EXPECT_TRUE(sim->wait_for_requests(1, patience));
        EXPECT_TRUE(sim->hung_up());
        EXPECT_FALSE(sim->wait_for_requests(2, patience)) << "nothing is served after a hang-up";
    }
}

TEST_F(FaultySim, StopCutsALongDelayShort)
{
    Faults faults;
    faults.delay_ms = 3'600'000;
    start(faults);
    client->send(usb_frame({0x42}));
    sim->stop();
    EXPECT_EQ(client->read(1), Bytes{});
    EXPECT_TRUE(client->closed());
}

TEST_F(FaultySim, StopReturnsWhileTheClientLeavesALongReplyUnread)
{
    Faults faults;
    faults.extra_bytes = 1u << 20; // far more than a pty holds
    start(faults);
    client->send(usb_frame({0x42}));
    EXPECT_EQ(client->read(5)[0], 0x22);
    sim->stop();
}

} // namespace
