// What the instrument answers over USB framing.
#include "fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace simtest;
using zelmic::sim::Instrument;
using zelmic::sim::Options;
using zelmic::sim::Simulator;

namespace {

class UsbSim : public SimulatorTest {
protected:
    void SetUp() override { start(); }
};

const Bytes status_ok = le(0, 4);

TEST_F(UsbSim, IdentificationRepliesCarryStatusAndIdentity)
{
    EXPECT_EQ(client->usb_exchange({0x42}), (Bytes{0, 0, 0, 0, 0x34, 0x12}));
    EXPECT_EQ(client->usb_exchange({0x40}), (Bytes{0, 0, 0, 0, 0xE8, 0x03, 0, 0}));

    Options options;
    options.instrument.ident = 0xBEEF;
    options.instrument.serial_number = 0x01020304;
    start(options);
    EXPECT_EQ(client->usb_exchange({0x42}), (Bytes{0, 0, 0, 0, 0xEF, 0xBE}));
    EXPECT_EQ(client->usb_exchange({0x40}), (Bytes{0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}));
    // Command requests must now carry the new identity.
    EXPECT_EQ(client->usb_exchange(command(0x2100, {}, 0xBEEF, 0x01020304)), (Bytes{0x4D, 0x3C, 0x2B, 0x1A}));
}

TEST_F(UsbSim, TypedReadsReturnTheValueWithoutStatusWord)
{
    const Instrument defaults;
    EXPECT_EQ(client->usb_exchange(command(0x2100)), bytes(defaults.box_serial));
    EXPECT_EQ(client->usb_exchange(command(0x2506)), bytes(defaults.no2_addition));
    EXPECT_EQ(client->usb_exchange(command(0x250E)), bytes(defaults.o2_reference));
    EXPECT_EQ(client->usb_exchange(command(0x2604)), defaults.box_list);
    EXPECT_EQ(defaults.box_list.size(), 1u + 2u * defaults.box_list[0]) << "the leading byte counts the entries";
}

TEST_F(UsbSim, WritesOfTheTwoRecordsReplaceOnlyTheirOwn)
{
    const Bytes record{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(client->usb_exchange(command(0x2506 | 0x8000, record)), status_ok);
    EXPECT_EQ(client->usb_exchange(command(0x2506)), record);
    EXPECT_EQ(client->usb_exchange(command(0x250E)), bytes(Instrument{}.o2_reference));

    const Bytes other{9, 8, 7, 6, 5, 4, 3};
    EXPECT_EQ(client->usb_exchange(command(0x250E | 0x8000, other)), status_ok);
    EXPECT_EQ(client->usb_exchange(command(0x250E)), other);

    const Instrument now = sim->instrument();
    EXPECT_EQ(bytes(now.no2_addition), record);
    EXPECT_EQ(bytes(now.o2_reference), other);
}

TEST_F(UsbSim, RejectedRequestsAnswerTheirStatusWordAndChangeNothing)
{
    const Bytes seven(7, 0x55);
    struct Case {
        const char *name;
        Bytes request;
        std::int32_t status;
    };
    const Case cases[] = {
        {"read naming another ident", command(0x2506, {}, 0x1235), zelmic::sim::status_identity_mismatch},
        {"write naming another serial number", command(0x2506 | 0x8000, seven, 0x1234, 1001),
         zelmic::sim::status_identity_mismatch},
        {"NO2 addition, 6 bytes", command(0x2506 | 0x8000, Bytes(6, 0x55)), zelmic::sim::status_wrong_length},
        {"O2 reference, 8 bytes", command(0x250E | 0x8000, Bytes(8, 0x55)), zelmic::sim::status_wrong_length},
        {"O2 reference, empty", command(0x250E | 0x8000), zelmic::sim::status_wrong_length},
        {"box serial is read only", command(0x2100 | 0x8000, Bytes(4, 0x55)), zelmic::sim::status_read_only},
        {"box list is read only", command(0x2604 | 0x8000, Bytes{1, 2, 0}), zelmic::sim::status_read_only},
        {"empty request", {}, zelmic::sim::status_bad_request},
        {"unknown lead", {0x41}, zelmic::sim::status_bad_request},
        {"ident request with a tail", {0x42, 0x00}, zelmic::sim::status_bad_request},
        {"command header cut short", Bytes{0x4F, 0x34, 0x12, 0xE8, 0x03, 0, 0, 0x06}, zelmic::sim::status_bad_request},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client->usb_exchange(c.request), le(static_cast<std::uint32_t>(c.status), 4));
    }
    // The codes must tell the failures apart.
    EXPECT_EQ((std::set<std::int32_t>{zelmic::sim::status_bad_request, zelmic::sim::status_identity_mismatch,
                                      zelmic::sim::status_wrong_length, zelmic::sim::status_read_only})
                  .size(),
              4u);

    const Instrument now = sim->instrument();
    const Instrument defaults;
    EXPECT_EQ(now.no2_addition, defaults.no2_addition);
    EXPECT_EQ(now.o2_reference, defaults.o2_reference);
    EXPECT_EQ(now.box_serial, defaults.box_serial);
    EXPECT_EQ(now.box_list, defaults.box_list);
    EXPECT_TRUE(now.store.empty());
}

TEST_F(UsbSim, OtherCodesReadBackWhatWasWritten)
{
    EXPECT_EQ(client->usb_exchange(command(0x1008)), Bytes{}) << "nothing stored yet";
    EXPECT_EQ(client->usb_exchange(command(0x1008 | 0x8000, {0xDE, 0xAD})), status_ok);
    EXPECT_EQ(client->usb_exchange(command(0x2605 | 0x8000, Bytes(300, 0x22))), status_ok);
    EXPECT_EQ(client->usb_exchange(command(0x1008)), (Bytes{0xDE, 0xAD}));
    EXPECT_EQ(client->usb_exchange(command(0x2605)), Bytes(300, 0x22));
    EXPECT_EQ(client->usb_exchange(command(0x1008 | 0x8000)), status_ok);
    EXPECT_EQ(client->usb_exchange(command(0x1008)), Bytes{}) << "an empty write stores an empty value";
    EXPECT_EQ(sim->instrument().store.at(0x2605), Bytes(300, 0x22));
}

TEST_F(UsbSim, ReadWithPayloadIsAMethodCall)
{
    // Sum of the payload, then the command code.
    EXPECT_EQ(client->usb_exchange(command(0x2605, {0x01, 0xFF, 0x10})),
              (Bytes{0x10, 0x01, 0x00, 0x00, 0x05, 0x26, 0x00, 0x00}));
    // Also on a typed code, which it leaves as it was.
    EXPECT_EQ(client->usb_exchange(command(0x2506, Bytes(7, 0x80))), (Bytes{0x80, 0x03, 0, 0, 0x06, 0x25, 0, 0}));
    EXPECT_EQ(sim->instrument().no2_addition, Instrument{}.no2_addition);
}

TEST_F(UsbSim, RequestsAreFoundWhateverTheReadsCutThemInto)
{
    // Noise before the lead byte, then one frame a byte at a time.
    client->send({0x00, 0x13, 0xFF});
    for (std::uint8_t byte : usb_frame(command(0x2100)))
        client->send({byte});
    // Two frames in a single write, answered in order.
    client->send(cat(usb_frame({0x42}), usb_frame({0x40})));

    EXPECT_EQ(client->read(5 + 4), usb_frame({0x4D, 0x3C, 0x2B, 0x1A}));
    EXPECT_EQ(client->read(5 + 6), usb_frame({0, 0, 0, 0, 0x34, 0x12}));
    EXPECT_EQ(client->read(5 + 8), usb_frame({0, 0, 0, 0, 0xE8, 0x03, 0, 0}));
    // The count moves once the reply is out, so it may trail the read.
    ASSERT_TRUE(sim->wait_for_requests(3, patience));
    EXPECT_EQ(sim->requests_served(), 3u);
    EXPECT_EQ(sim->last_request(), Bytes{0x40});
}

TEST_F(UsbSim, OversizedLengthIsTakenForNoise)
{
    client->send(cat({0x22}, le(zelmic::sim::max_request_length + 1, 4)));
    EXPECT_EQ(client->usb_exchange({0x42}), (Bytes{0, 0, 0, 0, 0x34, 0x12}));
    // The count moves once the reply is out, so it may trail the read.
    ASSERT_TRUE(sim->wait_for_requests(1, patience));
    EXPECT_EQ(sim->requests_served(), 1u);
}

TEST_F(UsbSim, ServesAgainAfterTheClientClosesAndReopens)
{
    EXPECT_EQ(client->usb_exchange({0x42}).size(), 6u);
    client.reset();
    client = std::make_unique<Client>(sim->device_path());
    EXPECT_EQ(client->usb_exchange({0x40}), (Bytes{0, 0, 0, 0, 0xE8, 0x03, 0, 0}));
}

TEST_F(UsbSim, StopHangsUpAConnectedClient)
{
    EXPECT_EQ(client->usb_exchange({0x42}).size(), 6u);
    sim->stop();
    EXPECT_EQ(client->read(1), Bytes{});
    EXPECT_TRUE(client->closed());
    sim->stop(); // a second stop is harmless

    // A restart opens a fresh pair.
    sim->start();
    Client again(sim->device_path());
    EXPECT_EQ(again.usb_exchange({0x42}).size(), 6u);
}

TEST(Simulator, StartTwiceThrows)
{
    Simulator sim(Options{});
    EXPECT_TRUE(sim.device_path().empty());
    sim.start();
    EXPECT_FALSE(sim.device_path().empty());
    EXPECT_THROW(sim.start(), std::runtime_error);
}

} // namespace
