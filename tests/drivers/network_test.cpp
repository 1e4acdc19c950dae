// Both transports over a network name, against a server the test plays on
// loopback: raw TCP, and the Telnet COM port option as a device server
// speaks it.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "serial_frame.h"
#include "tcp_peer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::TcpPeer;

constexpr std::uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, DO = 253, DONT = 254, COM = 44;

std::string name_of(const char *scheme, const TcpPeer &peer, const char *host = "127.0.0.1")
{
    return std::string(scheme) + "://" + host + ":" + std::to_string(peer.port());
}

Bytes frame_of(const Bytes &data)
{
    return quenvo::serial_frame::encode(data.data(), static_cast<std::uint32_t>(data.size()));
}

Bytes usb_read(uint32_t handle, uint32_t wanted, int32_t expected = QUENVO_OK)
{
    Bytes bytes(wanted);
    uint32_t count = 0;
    EXPECT_EQ(QUENVOUSB_Read(handle, bytes.data(), wanted, &count), expected);
    bytes.resize(count);
    return bytes;
}

class RawTcp : public ::testing::Test {
protected:
    TcpPeer peer;
};

TEST_F(RawTcp, UsbBytesGoAsTheyAreBothWays)
{
    uint32_t handle = 99;
    ASSERT_EQ(QUENVOUSB_Open(name_of("socket", peer).c_str(), 0, &handle), QUENVO_OK);
    EXPECT_EQ(handle, 0u);
    peer.accept();
    const Bytes request{0x4F, 0xFF, 0xFF, 0x00, 0x0D, 0x0A};
    ASSERT_EQ(QUENVOUSB_Write(handle, request.data(), static_cast<uint32_t>(request.size())), QUENVO_OK);
    EXPECT_EQ(peer.receive(request.size()), request);
    peer.send({0x22, 0xFF, 0x01});
    EXPECT_EQ(usb_read(handle, 3), (Bytes{0x22, 0xFF, 0x01}));
    peer.close(); // else the close waits for the server to end the connection
    EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
}

TEST_F(RawTcp, SerialExchange)
{
    uint32_t handle = 0;
    ASSERT_EQ(QUENVOSERIAL_Open(name_of("socket", peer).c_str(), 9600, &handle), QUENVO_OK);
    peer.accept();
    const Bytes request{1, 2, 0xFF};
    auto exchange = std::async(std::launch::async, [&] {
        Bytes reply(16);
        uint32_t received = 0;
        const int32_t result = QUENVOSERIAL_Transceive(handle, request.data(), 3, reply.data(), 16, &received, 5000);
        reply.resize(received);
        return std::pair{result, reply};
    });
    EXPECT_EQ(peer.receive(frame_of(request).size()), frame_of(request));
    peer.send(frame_of({0xFF, 9}));
    const auto [result, reply] = exchange.get();
    EXPECT_EQ(result, QUENVO_OK);
    EXPECT_EQ(reply, (Bytes{0xFF, 9}));
    peer.close();
    EXPECT_EQ(QUENVOSERIAL_Close(handle), QUENVO_OK);
}

// A server that ends the connection, or resets it, leaves the line gone as
// a hung-up tty: reads and writes fail with QUENVO_ERR_IO (a write with no
// SIGPIPE, which would end this test program), and a new open works.
TEST_F(RawTcp, ServerGoneIsAVanishedLineThenReopenWorks)
{
    for (const bool reset : {false, true}) {
        uint32_t handle = 0;
        ASSERT_EQ(QUENVOUSB_Open(name_of("socket", peer).c_str(), 0, &handle), QUENVO_OK);
        peer.accept();
        peer.send({7});
        peer.close(reset);
        EXPECT_EQ(usb_read(handle, 2, QUENVO_ERR_IO), (Bytes{7})) << "reset " << reset;
        const Bytes request(64, 0x11);
        int32_t write = QUENVO_OK;
        // The first write after a FIN may still be taken by the system; the
        // reset it provokes fails the next.
        for (int i = 0; i < 3 && write == QUENVO_OK; ++i)
            write = QUENVOUSB_Write(handle, request.data(), static_cast<uint32_t>(request.size()));
        EXPECT_EQ(write, QUENVO_ERR_IO) << "reset " << reset;
        EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);

        ASSERT_EQ(QUENVOSERIAL_Open(name_of("socket", peer).c_str(), 0, &handle), QUENVO_OK);
        peer.accept();
        peer.close(reset);
        uint32_t received = 0;
        Bytes reply(8);
        EXPECT_EQ(QUENVOSERIAL_Transceive(handle, request.data(), 4, reply.data(), 8, &received, 5000), QUENVO_ERR_IO);
        EXPECT_EQ(QUENVOSERIAL_Close(handle), QUENVO_OK);
    }
}

// The transport's own connection, found among the process's descriptors by
// its peer's port.
int transport_socket_to(std::uint16_t port)
{
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) == 0 && peer.ss_family == AF_INET &&
            ntohs(reinterpret_cast<sockaddr_in *>(&peer)->sin_port) == port)
            return fd;
    }
    return -1;
}

// A request goes out as two writes, header then data: with Nagle's delay
// the data would wait for the ACK of the header, some 40 ms every exchange.
TEST_F(RawTcp, ConnectionSendsAtOnceAndIsKeptAlive)
{
    uint32_t handle = 0;
    ASSERT_EQ(QUENVOUSB_Open(name_of("socket", peer).c_str(), 0, &handle), QUENVO_OK);
    const int fd = transport_socket_to(peer.port());
    ASSERT_GE(fd, 0);
    int value = 0;
    socklen_t size = sizeof value;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size), 0);
    EXPECT_NE(value, 0) << "Nagle's algorithm left on";
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &value, &size), 0);
    EXPECT_NE(value, 0) << "no keep-alive";
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "inherited by child processes";
    peer.accept();
    peer.close();
    EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
}

TEST(NetworkOpen, FailuresAndNames)
{
    uint32_t handle = 77;
    const std::string nobody = "socket://127.0.0.1:" + std::to_string(testsupport::unused_port());
    EXPECT_EQ(QUENVOUSB_Open(nobody.c_str(), 0, &handle), QUENVO_ERR_OPEN);
    EXPECT_EQ(QUENVOSERIAL_Open(("rfc2217" + nobody.substr(6)).c_str(), 0, &handle), QUENVO_ERR_OPEN);
    EXPECT_EQ(QUENVOUSB_Open("socket://127.0.0.1:0", 0, &handle), QUENVO_ERR_OPEN);
    EXPECT_EQ(QUENVOUSB_Open("socket://no-such-host.invalid:4000", 0, &handle), QUENVO_ERR_OPEN);
    EXPECT_EQ(QUENVOUSB_Open(nobody.c_str(), 12345, &handle), QUENVO_ERR_ARGUMENT);
    EXPECT_EQ(handle, 77u);

    TcpPeer peer;
    ASSERT_EQ(QUENVOUSB_Open(name_of("socket", peer, "localhost").c_str(), 0, &handle), QUENVO_OK);
    peer.accept();
    peer.close();
    EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
}

TEST(NetworkOpen, Ipv6)
{
    std::unique_ptr<TcpPeer> peer;
    try {
        peer = std::make_unique<TcpPeer>(true);
    } catch (const std::exception &) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    uint32_t handle = 0;
    ASSERT_EQ(QUENVOUSB_Open(name_of("socket", *peer, "[::1]").c_str(), 0, &handle), QUENVO_OK);
    peer->accept();
    peer->send({1, 2});
    EXPECT_EQ(usb_read(handle, 2), (Bytes{1, 2}));
    peer->close();
    EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
}

// The server side of the COM port option, as a device server answers.
Bytes com_answer(std::uint8_t command, const Bytes &value)
{
    Bytes out{IAC, SB, COM, static_cast<std::uint8_t>(command + 100)};
    out.insert(out.end(), value.begin(), value.end());
    out.insert(out.end(), {IAC, SE});
    return out;
}

Bytes rate_bytes(std::uint32_t baud)
{
    return {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
            static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class Rfc2217 : public ::testing::Test {
protected:
    // Open by the given transport while the peer negotiates: it agrees (or
    // refuses), takes the settings, and reports back the rate given.
    int32_t open(int32_t (*open_call)(const char *, uint32_t, uint32_t *), uint32_t baud, bool agree,
                 std::uint32_t reported_baud, uint32_t &handle)
    {
        auto opened = std::async(std::launch::async,
                                 [&] { return open_call(name_of("rfc2217", peer).c_str(), baud, &handle); });
        peer.accept();
        EXPECT_EQ(peer.receive(15).back(), 3); // WILL BINARY, SGA, COM-PORT; DO BINARY, SGA
        peer.send({IAC, DO, 0, IAC, WILL, 0, IAC, DO, 3, IAC, WILL, 3, IAC, WILL, 1});
        if (!agree) {
            peer.send({IAC, DONT, COM});
            peer.close(); // as a server does once refused; the open need not wait for it
            return opened.get();
        }
        peer.send({IAC, DO, COM});
        EXPECT_EQ(peer.receive(3), (Bytes{IAC, 254, 1})); // DONT ECHO: nothing echoed back
        const Bytes settings = peer.receive(38);
        EXPECT_EQ(Bytes(settings.begin() + 4, settings.begin() + 8), rate_bytes(baud == 0 ? 115200 : baud));
        // A line-state notice between the answers is no answer, nor data.
        peer.send(joined({com_answer(1, rate_bytes(reported_baud)), {IAC, SB, COM, 106, 0x60, IAC, SE},
                          com_answer(2, {8}), com_answer(3, {1}), com_answer(4, {1}), com_answer(5, {1})}));
        if (reported_baud != (baud == 0 ? 115200 : baud))
            peer.close();
        return opened.get();
    }

    TcpPeer peer;
};

TEST_F(Rfc2217, IacDoubledBothWaysAndCommandsNeverSeenAsData)
{
    uint32_t handle = 0;
    ASSERT_EQ(open(QUENVOUSB_Open, 9600, true, 9600, handle), QUENVO_OK);
    EXPECT_EQ(peer.receive(7), (Bytes{IAC, SB, COM, 12, 1, IAC, SE})) << "the open's purge of input";

    const Bytes request{0x4F, 0xFF, 0x00, 0xFF};
    ASSERT_EQ(QUENVOUSB_Write(handle, request.data(), 4), QUENVO_OK);
    EXPECT_EQ(peer.receive(6), (Bytes{0x4F, 0xFF, 0xFF, 0x00, 0xFF, 0xFF}));

    peer.send({0x22, IAC, IAC, IAC, SB, COM, 107, 0x30, IAC, SE, 0x01, IAC, 241, IAC, IAC});
    EXPECT_EQ(usb_read(handle, 3), (Bytes{0x22, 0xFF, 0x01}));
    EXPECT_EQ(usb_read(handle, 1), (Bytes{0xFF}));

    ASSERT_EQ(QUENVOUSB_Purge(handle), QUENVO_OK);
    EXPECT_EQ(peer.receive(7), (Bytes{IAC, SB, COM, 12, 3, IAC, SE}));

    // A request to switch on an option we don't do, after the start, is
    // refused without disturbing the line's bytes.
    peer.send({IAC, DO, 24, 0x05});
    EXPECT_EQ(usb_read(handle, 1), (Bytes{0x05}));
    EXPECT_EQ(peer.receive(3), (Bytes{IAC, 252, 24}));
    peer.close();
    EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
}

TEST_F(Rfc2217, SerialExchangeWithIacInTheFrame)
{
    uint32_t handle = 0;
    ASSERT_EQ(open(QUENVOSERIAL_Open, 0, true, 115200, handle), QUENVO_OK);
    peer.receive(7); // the open's purge
    const Bytes request{0xFF};
    auto exchange = std::async(std::launch::async, [&] {
        Bytes reply(8);
        uint32_t received = 0;
        const int32_t result = QUENVOSERIAL_Transceive(handle, request.data(), 1, reply.data(), 8, &received, 5000);
        reply.resize(received);
        return std::pair{result, reply};
    });
    EXPECT_EQ(peer.receive(7), (Bytes{IAC, SB, COM, 12, 1, IAC, SE})) << "the exchange's purge of stale input";
    Bytes escaped;
    for (const std::uint8_t byte : frame_of(request)) {
        escaped.push_back(byte);
        if (byte == IAC)
            escaped.push_back(IAC);
    }
    EXPECT_EQ(peer.receive(escaped.size()), escaped);
    Bytes reply_escaped;
    for (const std::uint8_t byte : frame_of({0xFF, 0xFF})) {
        reply_escaped.push_back(byte);
        if (byte == IAC)
            reply_escaped.push_back(IAC);
    }
    peer.send(reply_escaped);
    const auto [result, reply] = exchange.get();
    EXPECT_EQ(result, QUENVO_OK);
    EXPECT_EQ(reply, (Bytes{0xFF, 0xFF}));
    peer.close();
    EXPECT_EQ(QUENVOSERIAL_Close(handle), QUENVO_OK);
}

TEST_F(Rfc2217, RefusedOptionOrOtherRateFailsTheOpen)
{
    uint32_t handle = 55;
    EXPECT_EQ(open(QUENVOUSB_Open, 9600, false, 0, handle), QUENVO_ERR_OPEN);
    EXPECT_EQ(open(QUENVOSERIAL_Open, 9600, true, 19200, handle), QUENVO_ERR_OPEN);
    EXPECT_EQ(handle, 55u);
}

} // namespace
