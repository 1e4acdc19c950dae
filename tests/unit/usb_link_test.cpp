// The USB frame link: framing, hunting for the lead byte, cutting and
// draining long replies, every failure and its trace lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "heap_leftovers.h"
#include "scripted_transport.h"
#include "trace_capture.h"
#include "zelmicspi.h"

using scripted::Bytes;
using scripted::usb_frame;
using scripted::usb_frame_announcing;
using testsupport::TraceCapture;

namespace {

constexpr uint32_t kNotSet = 0xDEADBEEF;

class UsbLink : public testing::Test {
protected:
    void SetUp() override { scripted::reset(); }

    // One exchange of request on handle into a reply buffer of capacity bytes.
    int32_t exchange(const Bytes &request, uint32_t capacity, uint32_t handle = 3)
    {
        reply.assign(capacity + 16, 0xEE);
        received = kNotSet;
        return ZELMICSPI_TransceiveData(handle, request.data(), static_cast<uint32_t>(request.size()),
                                        reply.data(), capacity, &received);
    }

    Bytes delivered() const { return Bytes(reply.begin(), reply.begin() + received); }

    // The trace without the duration line's changing figure.
    std::vector<std::string> lines() const
    {
        auto out = trace.lines();
        for (auto &line : out)
            line = std::regex_replace(line, std::regex("^TTT [0-9]+ Ticks $"), "TTT n Ticks ");
        return out;
    }

    TraceCapture trace;
    Bytes reply;
    uint32_t received = kNotSet;
};

TEST_F(UsbLink, ExchangesOneFrameEachWay)
{
    scripted::queue_usb(usb_frame({0xAA, 0xBB, 0xCC}));
    ASSERT_EQ(exchange({0x42}, 6), 0);
    EXPECT_EQ(received, 3u);
    EXPECT_EQ(delivered(), (Bytes{0xAA, 0xBB, 0xCC}));

    const auto writes = scripted::usb_writes();
    ASSERT_EQ(writes.size(), 2u) << "header and data go out in two writes";
    EXPECT_EQ(writes[0].bytes, (Bytes{0x22, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(writes[1].bytes, (Bytes{0x42}));
    EXPECT_EQ(writes[0].handle, 3u);
    EXPECT_EQ(lines(), (std::vector<std::string>{">>> 42 ", ">>> write OK, DeviceID = 3 ",
                                                 ">>> read header OK, data length: 03 00 00 00 ", "<<< AA BB CC ",
                                                 "TTT n Ticks "}));
    EXPECT_TRUE(scripted::usb_purges().empty());
}

TEST_F(UsbLink, LongRequestIsTracedTenBytesALine)
{
    scripted::queue_usb(usb_frame({}));
    Bytes request(11);
    for (std::size_t i = 0; i < request.size(); ++i)
        request[i] = static_cast<std::uint8_t>(0x10 + i);
    ASSERT_EQ(exchange(request, 4), 0);
    const auto out = lines();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], ">>> 10 11 12 13 14 15 16 17 18 19 ");
    EXPECT_EQ(out[1], ">>> 1A ");
}

TEST_F(UsbLink, EmptyRequestStillMakesTheDataWrite)
{
    scripted::queue_usb(usb_frame({0x01}));
    ASSERT_EQ(exchange({}, 4), 0);
    const auto writes = scripted::usb_writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bytes, (Bytes{0x22, 0, 0, 0, 0}));
    EXPECT_TRUE(writes[1].bytes.empty());
    EXPECT_EQ(lines()[0], ">>> ");
}

TEST_F(UsbLink, StrayBytesBeforeTheLeadByteAreSkippedAndTraced)
{
    Bytes input = {0x00, 0x7F};
    const Bytes frame = usb_frame({0x05});
    input.insert(input.end(), frame.begin(), frame.end());
    scripted::queue_usb(input);
    ASSERT_EQ(exchange({0x42}, 6), 0);
    EXPECT_EQ(delivered(), Bytes{0x05});
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  ">>> 42 ", ">>> write OK, DeviceID = 3 ",
                  "+++ read frame header failed (first byte not equal 0x22, got from device:) 00 ",
                  "+++ read frame header failed (first byte not equal 0x22, got from device:) 7F ",
                  ">>> read header OK, data length: 01 00 00 00 ", "<<< 05 ", "TTT n Ticks "}));
}

TEST_F(UsbLink, ReplyLongerThanCapacityIsCutAndTheRestDrained)
{
    Bytes data(40);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    scripted::queue_usb(usb_frame(data));
    ASSERT_EQ(exchange({0x01}, 32), 0);
    EXPECT_EQ(received, 32u);
    EXPECT_EQ(delivered(), Bytes(data.begin(), data.begin() + 32));
    EXPECT_EQ(reply[32], 0xEE) << "nothing written past the capacity";
    EXPECT_EQ(scripted::usb_pending_bytes(), 0u);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           ">>> 01 ", ">>> write OK, DeviceID = 3 ", ">>> read header OK, data length: 28 00 00 00 ",
                           "DataLength 40, maxBytesRead 32 ",
                           "+++ read frame data information: buffer size too small  ",
                           "<<< 00 01 02 03 04 05 06 07 08 09 ", "<<< 0A 0B 0C 0D 0E 0F 10 11 12 13 ",
                           "<<< 14 15 16 17 18 19 1A 1B 1C 1D ", "<<< 1E 1F ",
                           "+++ Reading additional data (not returned in buffer) ", "<<< 20 21 22 23 24 25 26 27 ",
                           "TTT n Ticks "}));
}

TEST_F(UsbLink, ReplyOfExactlyTheCapacityHasNoSurplus)
{
    scripted::queue_usb(usb_frame({1, 2, 3, 4}));
    ASSERT_EQ(exchange({0x01}, 4), 0);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(scripted::usb_reads(), 3u) << "lead byte, length, data";
    for (const auto &line : trace.lines())
        EXPECT_EQ(line.find("DataLength"), std::string::npos);
}

TEST_F(UsbLink, ZeroCapacityDrainsTheWholeReply)
{
    scripted::queue_usb(usb_frame({1, 2, 3, 4, 5}));
    ASSERT_EQ(exchange({0x01}, 0), 0);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(lines(), (std::vector<std::string>{">>> 01 ", ">>> write OK, DeviceID = 3 ",
                                                 ">>> read header OK, data length: 05 00 00 00 ",
                                                 "DataLength 5, maxBytesRead 0 ",
                                                 "+++ read frame data information: buffer size too small  ",
                                                 "+++ Data length zero ", "<<< ",
                                                 "+++ Reading additional data (not returned in buffer) ",
                                                 "<<< 01 02 03 04 05 ", "TTT n Ticks "}));
}

TEST_F(UsbLink, ZeroLengthReply)
{
    scripted::queue_usb(usb_frame({}));
    ASSERT_EQ(exchange({0x01}, 8), 0);
    EXPECT_EQ(received, 0u);
    const auto out = lines();
    EXPECT_EQ(std::vector<std::string>(out.end() - 3, out.end()),
              (std::vector<std::string>{"+++ Data length zero ", "<<< ", "TTT n Ticks "}));
}

// Every failure: its trace line, its result, whether received was written.
struct FailureCase {
    const char *name;
    std::function<void()> script;
    int32_t result;
    std::string last_trace;
    bool received_written;
    bool purged;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class UsbLinkFailures : public UsbLink, public testing::WithParamInterface<FailureCase> {};

TEST_P(UsbLinkFailures, ReportsTheFailure)
{
    const FailureCase &c = GetParam();
    c.script();
    EXPECT_EQ(exchange({0x01, 0x02}, 4), c.result);
    EXPECT_EQ(trace.lines().back(), c.last_trace);
    EXPECT_EQ(received != kNotSet, c.received_written);
    EXPECT_EQ(scripted::usb_purges().size(), c.purged ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    UsbLink, UsbLinkFailures,
    testing::Values(
        FailureCase{"HeaderWrite", [] { scripted::fail_usb_write(1); }, ZELMICSPI_ERR_WRITE,
                    "+++ write frame header failed ", false, true},
        FailureCase{"DataWrite", [] { scripted::fail_usb_write(2); }, ZELMICSPI_ERR_WRITE,
                    "+++ write frame data failed ", false, false},
        FailureCase{"LeadByteReadError", [] { scripted::queue_usb_read_error(); }, ZELMICSPI_ERR_READ,
                    "+++ error reading header identifier 0x22 ", false, false},
        FailureCase{"LeadByteTimeout", [] {}, ZELMICSPI_ERR_READ,
                    "+++ read frame header identifier 0x22 failed (timeout) ", false, false},
        FailureCase{"TimeoutAfterStrayBytes", [] { scripted::queue_usb({0x01, 0x02}); }, ZELMICSPI_ERR_READ,
                    "+++ read frame header identifier 0x22 failed (timeout) ", false, false},
        FailureCase{"LengthReadError",
                    [] {
                        scripted::queue_usb({0x22});
                        scripted::queue_usb_read_error();
                    },
                    ZELMICSPI_ERR_READ, "+++ error reading header data length ", false, false},
        FailureCase{"LengthShort", [] { scripted::queue_usb({0x22, 0x04, 0x00}); }, ZELMICSPI_ERR_READ,
                    "+++ read frame header data length failed (less than 4 bytes) 04 00 ", false, false},
        FailureCase{"DataReadError",
                    [] {
                        scripted::queue_usb(usb_frame_announcing(3, {}));
                        scripted::queue_usb_read_error();
                    },
                    ZELMICSPI_ERR_READ, "+++ read frame data failed ", false, false},
        FailureCase{"DataShort", [] { scripted::queue_usb(usb_frame_announcing(3, {0x09})); },
                    ZELMICSPI_ERR_READ, "+++ read frame data failed (invalid length) 09 ", false, false},
        FailureCase{"SurplusReadError",
                    [] {
                        scripted::queue_usb(usb_frame_announcing(6, {1, 2, 3, 4}));
                        scripted::queue_usb_read_error();
                    },
                    ZELMICSPI_ERR_READ, "+++ read dummy data failed ", true, false},
        FailureCase{"SurplusShort", [] { scripted::queue_usb(usb_frame_announcing(7, {1, 2, 3, 4, 5})); },
                    ZELMICSPI_ERR_READ, "+++ read dummy data failed (invalid length) 05 ", true, false},
        // A transport claiming more bytes than it was asked for is not believed
        // beyond the buffer: the line shows at most what was asked for, and
        // the hunt's line no bytes at all.
        FailureCase{"OverReportedLeadByte",
                    [] {
                        scripted::queue_usb({0x01});
                        scripted::inflate_usb_read_count(1, 1);
                    },
                    ZELMICSPI_ERR_READ, "+++ read frame header identifier 0x22 failed (timeout) ", false, false},
        FailureCase{"OverReportedLength",
                    [] {
                        scripted::queue_usb({0x22, 0x01, 0x00, 0x00, 0x00});
                        scripted::inflate_usb_read_count(2, 100);
                    },
                    ZELMICSPI_ERR_READ, "+++ read frame header data length failed (less than 4 bytes) 01 00 00 00 ",
                    false, false},
        FailureCase{"OverReportedData",
                    [] {
                        scripted::queue_usb(usb_frame({0x11, 0x22}));
                        scripted::inflate_usb_read_count(3, 1000);
                    },
                    ZELMICSPI_ERR_READ, "+++ read frame data failed (invalid length) 11 22 ", false, false},
        FailureCase{"OverReportedSurplus",
                    [] {
                        scripted::queue_usb(usb_frame({1, 2, 3, 4, 5, 6}));
                        scripted::inflate_usb_read_count(4, 1000);
                    },
                    ZELMICSPI_ERR_READ, "+++ read dummy data failed (invalid length) 05 06 ", true, false}),
    [](const testing::TestParamInfo<FailureCase> &param) { return std::string(param.param.name); });

TEST_F(UsbLink, FailedSurplusReadKeepsTheDeliveredBytes)
{
    scripted::queue_usb(usb_frame_announcing(6, {1, 2, 3, 4}));
    EXPECT_EQ(exchange({0x01}, 4), ZELMICSPI_ERR_READ);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(delivered(), (Bytes{1, 2, 3, 4}));
}

// A transport claiming more surplus bytes than it delivered must not bring
// the heap's leftovers into the trace: what was not delivered shows as zero.
TEST_F(UsbLink, OverReportedSurplusShowsNoHeapLeftovers)
{
    constexpr std::uint32_t surplus = 200;
    scripted::queue_usb(usb_frame_announcing(4 + surplus, {1, 2, 3, 4, 0x05, 0x06}));
    scripted::inflate_usb_read_count(4, surplus - 2);
    testsupport::leave_heap_leftovers(surplus);
    ASSERT_EQ(exchange({0x01}, 4), 0);

    const auto out = trace.lines();
    auto line = std::find(out.begin(), out.end(), "+++ Reading additional data (not returned in buffer) ");
    ASSERT_NE(line, out.end());
    std::string shown;
    for (++line; line != out.end() && line->rfind("<<< ", 0) == 0; ++line)
        shown += line->substr(4);
    std::string expected = "05 06 ";
    for (std::uint32_t i = 2; i < surplus; ++i)
        expected += "00 ";
    EXPECT_EQ(shown, expected);
}

TEST_F(UsbLink, HandleClassesAndRange)
{
    const Bytes request = {0x42};
    uint8_t buffer[4];
    for (uint32_t handle : {33u, 40u, 0x0FFFFFFFu, ZELMICSPI_INVALID_HANDLE}) {
        uint32_t count = kNotSet;
        EXPECT_EQ(ZELMICSPI_TransceiveData(handle, request.data(), 1, buffer, 4, &count), ZELMICSPI_ERR_HANDLE)
            << handle;
        EXPECT_EQ(count, kNotSet);
    }
    EXPECT_TRUE(scripted::usb_writes().empty());
    EXPECT_TRUE(scripted::serial_calls().empty());
    EXPECT_TRUE(trace.lines().empty()) << "a refused handle leaves no trace";

    scripted::queue_usb(usb_frame({0x01}));
    EXPECT_EQ(exchange({0x42}, 4, 32), 0) << "32 is the last valid USB id";
    EXPECT_EQ(scripted::usb_writes().front().handle, 32u);
}

TEST_F(UsbLink, CloseRoutesByBit28Alone)
{
    scripted::set_usb_close_result(-7);
    scripted::set_serial_close_result(-8);
    EXPECT_EQ(ZELMICSPI_Close(40), -7) << "no range test";
    EXPECT_EQ(ZELMICSPI_Close(0x10000005), -8);
    EXPECT_EQ(ZELMICSPI_Close(ZELMICSPI_INVALID_HANDLE), -8) << "-1 has bit 28 set";
    EXPECT_EQ(scripted::usb_closes(), std::vector<uint32_t>{40});
    EXPECT_EQ(scripted::serial_closes(), (std::vector<uint32_t>{0x10000005, ZELMICSPI_INVALID_HANDLE}));
    EXPECT_TRUE(trace.lines().empty());
}

TEST_F(UsbLink, SetTimeoutGoesToUsbOnlyAndIsTraced)
{
    scripted::set_usb_timeout_result(-9);
    EXPECT_EQ(ZELMICSPI_SetTimeout(40, 2500), -9);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"+++ set USB timeout to 2500 msec. "});

    EXPECT_EQ(ZELMICSPI_SetTimeout(0x10000001, 100), 0);
    EXPECT_EQ(ZELMICSPI_SetTimeout(ZELMICSPI_INVALID_HANDLE, 100), 0);
    EXPECT_EQ(scripted::usb_timeouts(), (std::vector<std::pair<uint32_t, uint32_t>>{{40, 2500}}));
    EXPECT_EQ(trace.lines().size(), 1u) << "serial handles leave no trace line";
}

TEST_F(UsbLink, LateBytesOfAFailedExchangeAreTakenAsTheNextReply)
{
    // Only a failed header write purges: bytes of a reply that came too late
    // stay in the transport, and the next hunt takes their 0x22 as its lead byte.
    EXPECT_EQ(exchange({0x01}, 2), ZELMICSPI_ERR_READ);
    scripted::queue_usb({0x7E});
    scripted::queue_usb(usb_frame({0x99}));
    scripted::queue_usb(usb_frame({0x55}));
    ASSERT_EQ(exchange({0x02}, 2), 0);
    EXPECT_EQ(delivered(), Bytes{0x99});
    EXPECT_TRUE(scripted::usb_purges().empty());
}

} // namespace
