// The library end to end: the shared library, the real transports, a real
// pseudo-terminal and the simulated instrument on its other side.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <tuple>
#include <string>
#include <vector>

#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "simulator.h"
#include "trace_capture.h"
#include "zelmicspi.h"

namespace sim = zelmic::sim;
using testsupport::TraceCapture;

namespace {

enum class Line { usb, serial, block };

std::string line_name(Line line)
{
    switch (line) {
    case Line::usb:
        return "Usb";
    case Line::serial:
        return "Serial";
    case Line::block:
        return "BlockMode";
    }
    return "?";
}

zelmicspi_record7 record(std::initializer_list<std::uint8_t> bytes)
{
    zelmicspi_record7 r{};
    std::copy(bytes.begin(), bytes.end(), r.bytes);
    return r;
}

std::array<std::uint8_t, 7> as_array(const zelmicspi_record7 &r)
{
    std::array<std::uint8_t, 7> out{};
    std::copy(std::begin(r.bytes), std::end(r.bytes), out.begin());
    return out;
}

// A simulated instrument on a pty, opened through the transport of a line.
class Connected {
public:
    explicit Connected(Line line, sim::Faults faults = {})
        : line_(line), simulator_(options(line, faults))
    {
        simulator_.start();
        QUENVOSERIAL_SetBlockmode(line == Line::block ? 1 : 0);
        const std::string &path = simulator_.device_path();
        const int32_t opened = line == Line::usb ? QUENVOUSB_Open(path.c_str(), 0, &handle_)
                                                 : QUENVOSERIAL_Open(path.c_str(), 0, &handle_);
        if (opened != 0)
            throw std::runtime_error("open " + path + " failed: " + std::to_string(opened));
    }

    ~Connected()
    {
        ZELMICSPI_Close(handle_);
        QUENVOSERIAL_SetBlockmode(0);
    }

    uint32_t handle() const { return handle_; }
    sim::Simulator &simulator() { return simulator_; }

    // Identify the instrument, as an application must before command requests.
    void identify()
    {
        uint16_t ident = 0;
        uint32_t serial_number = 0;
        ASSERT_EQ(ZELMICSPI_GetIdent(handle_, &ident), 0);
        ASSERT_EQ(ZELMICSPI_GetSerialNumber(handle_, &serial_number), 0);
        ASSERT_EQ(ident, 0x1234);
        ASSERT_EQ(serial_number, 1000u);
    }

private:
    static sim::Options options(Line line, const sim::Faults &faults)
    {
        sim::Options o;
        o.framing = line == Line::usb ? sim::Framing::usb : sim::Framing::serial;
        o.block_mode = line == Line::block;
        o.faults = faults;
        return o;
    }

    Line line_;
    sim::Simulator simulator_;
    uint32_t handle_ = 0;
};

class EveryLine : public testing::TestWithParam<Line> {};

TEST_P(EveryLine, IdentifiesAndMakesEveryTypedCall)
{
    Connected device(GetParam());
    device.identify();

    uint8_t box_serial[4] = {};
    EXPECT_EQ(ZELMICSPI_GetSerialNumberBox(device.handle(), box_serial), 0);
    EXPECT_EQ(std::vector<uint8_t>(box_serial, box_serial + 4), (std::vector<uint8_t>{0x4D, 0x3C, 0x2B, 0x1A}));

    zelmicspi_record7 no2{};
    ASSERT_EQ(ZELMICSPI_GetNO2Addition(device.handle(), &no2), 0);
    EXPECT_EQ(as_array(no2), device.simulator().instrument().no2_addition);

    const zelmicspi_record7 new_no2 = record({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(ZELMICSPI_SetNO2Addition(device.handle(), new_no2), 0);
    EXPECT_EQ(device.simulator().instrument().no2_addition, as_array(new_no2));
    ASSERT_EQ(ZELMICSPI_GetNO2Addition(device.handle(), &no2), 0);
    EXPECT_EQ(as_array(no2), as_array(new_no2));

    const zelmicspi_record7 new_o2 = record({9, 8, 7, 6, 5, 4, 3});
    EXPECT_EQ(ZELMICSPI_SetO2Ref(device.handle(), new_o2), 0);
    zelmicspi_record7 o2{};
    ASSERT_EQ(ZELMICSPI_GetO2Ref(device.handle(), &o2), 0);
    EXPECT_EQ(as_array(o2), as_array(new_o2));

    uint8_t leading = 0;
    uint8_t list[8] = {};
    ASSERT_EQ(ZELMICSPI_GetBoxList(device.handle(), &leading, list, 4), 0);
    EXPECT_EQ(leading, 3);
    EXPECT_EQ(std::vector<uint8_t>(list, list + 6), (std::vector<uint8_t>{0x11, 0x01, 0x22, 0x02, 0x33, 0x03}));
}

TEST_P(EveryLine, GenericCallsReachTheInstrumentsStore)
{
    Connected device(GetParam());
    device.identify();

    const std::vector<uint8_t> payload = {0xCA, 0xFE, 0x01};
    EXPECT_EQ(SimpleWrite(device.handle(), 0x3001, payload.data(), 3), 0);
    uint8_t buffer[16] = {};
    uint32_t received = 0;
    EXPECT_EQ(SimpleRead(device.handle(), 0x3001, buffer, sizeof buffer, &received), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), payload);

    received = 0;
    std::fill(std::begin(buffer), std::end(buffer), 0);
    EXPECT_EQ(SimpleReadWrite(device.handle(), 0x3002, 1, payload.data(), 3, nullptr, 0, &received), 0)
        << "a write answered by a status word";
    received = 0;
    EXPECT_EQ(SimpleReadWrite(device.handle(), 0x3002, 0, nullptr, 0, buffer, sizeof buffer, &received), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), payload);

    int32_t result = 0;
    const std::vector<uint8_t> arguments = {10, 20, 30};
    EXPECT_EQ(ZELMICSPI_CallMethod(device.handle(), &result, 0x2800, arguments.data(), 3), 0);
    EXPECT_EQ(result, 60);
}

TEST_P(EveryLine, InstrumentRefusesRequestsWithAnotherIdentity)
{
    Connected device(GetParam());
    sim::Instrument other = device.simulator().instrument();
    other.ident = 0x4321;
    device.simulator().set_instrument(other);
    uint16_t ident = 0;
    ASSERT_EQ(ZELMICSPI_GetIdent(device.handle(), &ident), 0);
    other.ident = 0x1234;
    device.simulator().set_instrument(other);

    const int32_t written = ZELMICSPI_SetNO2Addition(device.handle(), record({1, 1, 1, 1, 1, 1, 1}));
    if (GetParam() == Line::serial)
        EXPECT_EQ(written, 0) << "the rewritten request carries no identity to check";
    else
        EXPECT_EQ(written, sim::status_identity_mismatch);
}

INSTANTIATE_TEST_SUITE_P(Library, EveryLine, testing::Values(Line::usb, Line::serial, Line::block),
                         [](const testing::TestParamInfo<Line> &param) { return line_name(param.param); });

TEST(UsbLine, TimeOutIsAReadFailureWithTheLinksTrace)
{
    TraceCapture trace;
    sim::Faults silent;
    silent.no_reply = true;
    Connected device(Line::usb, silent);
    ASSERT_EQ(ZELMICSPI_SetTimeout(device.handle(), 200), 0);
    zelmicspi_record7 no2{};
    EXPECT_EQ(ZELMICSPI_GetNO2Addition(device.handle(), &no2), ZELMICSPI_ERR_READ);
    const auto lines = trace.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "+++ set USB timeout to 200 msec. ");
    EXPECT_EQ(lines[1], "III GET QUENVO_NO2_ADDITION ");
    EXPECT_EQ(lines.back(), "+++ read frame header identifier 0x22 failed (timeout) ");
}

TEST(UsbLine, StrayBytesAndLongRepliesAreAbsorbed)
{
    TraceCapture trace;
    sim::Faults faults;
    faults.stray_bytes = 2;
    faults.extra_bytes = 5;
    Connected device(Line::usb, faults);
    device.identify();
    zelmicspi_record7 no2{};
    EXPECT_EQ(ZELMICSPI_GetNO2Addition(device.handle(), &no2), 0);
    EXPECT_EQ(as_array(no2), device.simulator().instrument().no2_addition);
    const auto lines = trace.lines();
    const auto count = [&](const std::string &start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count("+++ read frame header failed (first byte not equal 0x22"), 6) << "two before each of 3 replies";
    EXPECT_EQ(count("+++ Reading additional data (not returned in buffer)"), 3);
}

TEST(UsbLine, TruncatedReplyAndHangUpAreReadFailures)
{
    sim::Faults cut;
    cut.truncate_to = 8; // the header and 3 of the 7 data bytes
    Connected device(Line::usb, cut);
    ASSERT_EQ(ZELMICSPI_SetTimeout(device.handle(), 200), 0);
    uint16_t ident = 0;
    EXPECT_EQ(ZELMICSPI_GetIdent(device.handle(), &ident), ZELMICSPI_ERR_READ);

    sim::Faults hang_up;
    hang_up.hang_up_mid_reply = true;
    device.simulator().set_faults(hang_up);
    EXPECT_EQ(ZELMICSPI_GetIdent(device.handle(), &ident), ZELMICSPI_ERR_READ);
    EXPECT_TRUE(device.simulator().hung_up());
}

TEST(SerialLine, TimeOutAndHangUpComeFromTheTransport)
{
    sim::Faults silent;
    silent.no_reply = true;
    Connected device(Line::serial, silent);
    uint16_t ident = 0;
    EXPECT_EQ(ZELMICSPI_GetIdent(device.handle(), &ident), QUENVO_ERR_TIMEOUT);

    sim::Faults hang_up;
    hang_up.hang_up_mid_reply = true;
    device.simulator().set_faults(hang_up);
    EXPECT_EQ(ZELMICSPI_GetIdent(device.handle(), &ident), QUENVO_ERR_IO);
}

// A device that vanishes in the middle of a reply fails the call within the
// time-out, as a read failure on USB and the transport's I/O error on the
// serial line; once it is back (here: a new simulator, as a replugged
// adapter is a new line), closing the old handle and opening again works.
TEST(EveryTransport, VanishedDeviceFailsInTimeAndReopenWorks)
{
    constexpr long long usb_timeout_ms = 3000;
    constexpr long long serial_timeout_ms = 10000; // block mode's own
    for (const auto &[line, expected, timeout] :
         {std::tuple{Line::usb, ZELMICSPI_ERR_READ, usb_timeout_ms},
          std::tuple{Line::block, QUENVO_ERR_IO, serial_timeout_ms}}) {
        SCOPED_TRACE(line_name(line));
        std::uint32_t old_handle = 0;
        {
            sim::Faults hang_up;
            hang_up.hang_up_mid_reply = true;
            Connected device(line, hang_up);
            old_handle = device.handle();
            if (line == Line::usb) {
                ASSERT_EQ(ZELMICSPI_SetTimeout(device.handle(), usb_timeout_ms), 0);
            }
            uint16_t ident = 0;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(ZELMICSPI_GetIdent(device.handle(), &ident), expected);
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            EXPECT_LT(elapsed.count(), timeout);
            EXPECT_TRUE(device.simulator().hung_up());
        } // the old handle is closed here
        Connected back(line);
        EXPECT_EQ(back.handle(), old_handle) << "the handle is free again";
        back.identify();
    }
}

TEST(SerialLine, LongReplyIsCutByTheTransportAndAccepted)
{
    sim::Faults faults;
    faults.extra_bytes = 3;
    Connected device(Line::block, faults);
    uint16_t ident = 0;
    EXPECT_EQ(ZELMICSPI_GetIdent(device.handle(), &ident), 0);
    EXPECT_EQ(ident, 0x1234);
}

TEST(SerialLine, BlockModeIsTracedAndPacketModeIsSilent)
{
    TraceCapture trace;
    {
        Connected device(Line::serial);
        device.identify();
        zelmicspi_record7 no2{};
        ASSERT_EQ(ZELMICSPI_GetNO2Addition(device.handle(), &no2), 0);
        EXPECT_EQ(trace.lines(), std::vector<std::string>{"III GET QUENVO_NO2_ADDITION "});
    }
    trace.restart();
    Connected device(Line::block);
    uint16_t ident = 0;
    ASSERT_EQ(ZELMICSPI_GetIdent(device.handle(), &ident), 0);
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"BT> 42 ", "BT< 00 00 00 00 34 12 "}));
}

TEST(Transports, TheirOwnErrorsPassThrough)
{
    uint32_t handle = 0;
    EXPECT_EQ(QUENVOUSB_Open("/nonexistent/tty", 0, &handle), QUENVO_ERR_OPEN);
    EXPECT_EQ(QUENVOSERIAL_Open("/nonexistent/tty", 0, &handle), QUENVO_ERR_OPEN);
    EXPECT_EQ(ZELMICSPI_Close(7), QUENVO_ERR_HANDLE) << "USB id 7 is not open";
    EXPECT_EQ(ZELMICSPI_SetTimeout(7, 100), QUENVO_ERR_HANDLE);
    uint16_t ident = 0;
    EXPECT_EQ(ZELMICSPI_GetIdent(7, &ident), ZELMICSPI_ERR_WRITE) << "the USB link reports its own failure";
    EXPECT_EQ(ZELMICSPI_GetIdent(QUENVOSERIAL_HANDLE_BIT | 7, &ident), QUENVO_ERR_HANDLE)
        << "the serial transport's result is passed through";
}

} // namespace
