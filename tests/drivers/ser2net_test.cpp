// Both transports through Debian's ser2net to a pty the test plays as the
// instrument, raw and with the Telnet COM port option: the bytes, the line
// settings the pty ends up with, and a server that dies mid-exchange.
#include <gtest/gtest.h>
#include <termios.h>

#include <future>
#include <string>

#include "pty.h"
#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "ser2net.h"

namespace {

using quenvo_test::Bytes;
using quenvo_test::frame_of;
using quenvo_test::Pty;
using testsupport::Ser2net;

struct Mode {
    const char *name;
    bool rfc2217;
};

void PrintTo(const Mode &mode, std::ostream *os) { *os << mode.name; }

class Ser2netTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        if (!Ser2net::installed())
            GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
        server = std::make_unique<Ser2net>(pty.path(), GetParam().rfc2217);
    }

    std::string device() const
    {
        return std::string(GetParam().rfc2217 ? "rfc2217" : "socket") + "://127.0.0.1:" +
               std::to_string(server->port());
    }

    // One serial exchange in another thread, so that the test can play the
    // instrument meanwhile.
    std::future<std::pair<int32_t, Bytes>> exchange(uint32_t handle, Bytes request)
    {
        return std::async(std::launch::async, [handle, request] {
            Bytes reply(64);
            uint32_t received = 0;
            const int32_t result = QUENVOSERIAL_Transceive(handle, request.data(), static_cast<uint32_t>(request.size()),
                                                           reply.data(), 64, &received, 5000);
            reply.resize(received);
            return std::pair{result, reply};
        });
    }

    Pty pty;
    std::unique_ptr<Ser2net> server;
};

TEST_P(Ser2netTest, UsbBytesWithIacBothWays)
{
    uint32_t handle = 0;
    ASSERT_EQ(QUENVOUSB_Open(device().c_str(), 0, &handle), QUENVO_OK);
    const Bytes request{0x4F, 0xFF, 0x00, 0xFF, 0xFF, 0x0D};
    ASSERT_EQ(QUENVOUSB_Write(handle, request.data(), static_cast<uint32_t>(request.size())), QUENVO_OK);
    EXPECT_EQ(pty.receive(request.size()), request);
    pty.send({0xFF, 0x22, 0xFF, 0xFF, 0x0D, 0x00});
    Bytes reply(6);
    uint32_t count = 0;
    EXPECT_EQ(QUENVOUSB_Read(handle, reply.data(), 6, &count), QUENVO_OK);
    reply.resize(count);
    EXPECT_EQ(reply, (Bytes{0xFF, 0x22, 0xFF, 0xFF, 0x0D, 0x00}));
    EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
}

TEST_P(Ser2netTest, SerialExchangeWithIacInFrames)
{
    uint32_t handle = 0;
    ASSERT_EQ(QUENVOSERIAL_Open(device().c_str(), 0, &handle), QUENVO_OK);
    auto call = exchange(handle, {0xFF, 0x01, 0xFF});
    EXPECT_EQ(pty.receive_frame(), (Bytes{0xFF, 0x01, 0xFF}));
    pty.send(frame_of({0xFF, 0xFF, 0x02}));
    const auto [result, reply] = call.get();
    EXPECT_EQ(result, QUENVO_OK);
    EXPECT_EQ(reply, (Bytes{0xFF, 0xFF, 0x02}));
    EXPECT_EQ(QUENVOSERIAL_Close(handle), QUENVO_OK);
}

// Killed while a reply is awaited: the read fails as on a hung-up tty, and
// once the server is back a new open works.
TEST_P(Ser2netTest, ServerKilledMidExchangeThenReopen)
{
    uint32_t handle = 0;
    ASSERT_EQ(QUENVOSERIAL_Open(device().c_str(), 0, &handle), QUENVO_OK);
    auto call = exchange(handle, {0x10});
    EXPECT_EQ(pty.receive_frame(), (Bytes{0x10}));
    server->kill();
    EXPECT_EQ(call.get().first, QUENVO_ERR_IO);
    EXPECT_EQ(QUENVOSERIAL_Close(handle), QUENVO_OK);

    uint32_t usb = 0;
    server = std::make_unique<Ser2net>(pty.path(), GetParam().rfc2217);
    ASSERT_EQ(QUENVOUSB_Open(device().c_str(), 0, &usb), QUENVO_OK);
    auto read = std::async(std::launch::async, [usb] {
        Bytes reply(4);
        uint32_t count = 0;
        return QUENVOUSB_Read(usb, reply.data(), 4, &count);
    });
    const Bytes request{0x4F};
    ASSERT_EQ(QUENVOUSB_Write(usb, request.data(), 1), QUENVO_OK);
    EXPECT_EQ(pty.receive(1), request);
    server->kill();
    EXPECT_EQ(read.get(), QUENVO_ERR_IO);
    EXPECT_EQ(QUENVOUSB_Close(usb), QUENVO_OK);
}

INSTANTIATE_TEST_SUITE_P(Modes, Ser2netTest, ::testing::Values(Mode{"raw", false}, Mode{"rfc2217", true}),
                         [](const auto &mode) { return std::string(mode.param.name); });

// The open's rate and 8N1 reach the pty through the COM port option, and a
// later open's other rate replaces it.
TEST(Ser2netRfc2217, LineSettingsReachThePty)
{
    if (!Ser2net::installed())
        GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
    Pty pty;
    Ser2net server(pty.path(), true);
    const std::string device = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    // One close after another: each open finds the server done with the last.
    for (const auto &[baud, speed] : {std::pair{9600u, B9600}, std::pair{57600u, B57600}, std::pair{19200u, B19200},
                                      std::pair{115200u, B115200}, std::pair{2400u, B2400}}) {
        uint32_t handle = 0;
        ASSERT_EQ(QUENVOUSB_Open(device.c_str(), baud, &handle), QUENVO_OK);
        termios settings{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &settings), 0);
        EXPECT_EQ(::cfgetospeed(&settings), speed) << baud;
        EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8)) << baud;
        EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u) << baud;
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0u) << baud;
        EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
    }
}

} // namespace
