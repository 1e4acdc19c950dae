// Generic command access: SimpleRead, SimpleWrite, SimpleReadWrite and
// CallMethod, each judging its reply by its own rule, and what each does
// with the caller's received count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "command_fixture.h"
#include "heap_leftovers.h"

using namespace commandtest;

namespace {

// A reply frame announcing `announced` bytes of which only `data` arrive.
void queue_cut_short(std::uint32_t announced, const Bytes &data)
{
    scripted::queue_usb(usb_frame_announcing(announced, data));
}

// ---- SimpleWrite ----

struct WriteCase {
    const char *name;
    std::uint32_t handle;
    std::function<void()> script;
    std::int32_t result;
};

void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class SimpleWriteResults : public CommandTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(SimpleWriteResults, StatusWordFirstThenTheExchange)
{
    const WriteCase &c = GetParam();
    c.script();
    const std::uint8_t data[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(SimpleWrite(c.handle, 0x2506, data, sizeof data), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Generic, SimpleWriteResults,
    testing::Values(
        WriteCase{"ZeroStatus", kUsb, [] { scripted::queue_usb(usb_frame(status_reply(0))); }, 0},
        WriteCase{"StatusSeven", kUsb, [] { scripted::queue_usb(usb_frame(status_reply(7))); }, 7},
        WriteCase{"NegativeStatusIsPassedThrough", kUsb,
                  [] { scripted::queue_usb(usb_frame(status_reply(-16))); }, -16},
        WriteCase{"ThreeBytes", kUsb, [] { scripted::queue_usb(usb_frame({0, 0, 0})); }, ZELMICSPI_ERR_LENGTH},
        WriteCase{"EmptyReply", kUsb, [] { scripted::queue_usb(usb_frame({})); }, ZELMICSPI_ERR_LENGTH},
        // A failure before any reply arrived is a missing status word too.
        WriteCase{"HeaderWriteFails", kUsb, [] { scripted::fail_usb_write(1); }, ZELMICSPI_ERR_LENGTH},
        WriteCase{"DataWriteFails", kUsb, [] { scripted::fail_usb_write(2); }, ZELMICSPI_ERR_LENGTH},
        WriteCase{"Timeout", kUsb, [] {}, ZELMICSPI_ERR_LENGTH},
        WriteCase{"InvalidHandle", ZELMICSPI_INVALID_HANDLE, [] {}, ZELMICSPI_ERR_LENGTH},
        // 40 bytes into the 32-byte area: cut, the status word from the first four.
        WriteCase{"FortyBytesStatusZero", kUsb,
                  [] { scripted::queue_usb(usb_frame(status_reply(0, Bytes(36, 0x77)))); }, 0},
        WriteCase{"FortyBytesStatusSeven", kUsb,
                  [] { scripted::queue_usb(usb_frame(status_reply(7, Bytes(36, 0x77)))); }, 7},
        // The exchange fails after the reply: its result unless the status word speaks.
        WriteCase{"SurplusLostAfterZeroStatus", kUsb,
                  [] { queue_cut_short(40, status_reply(0, Bytes(30, 0x77))); }, ZELMICSPI_ERR_READ},
        WriteCase{"SurplusLostAfterStatusSeven", kUsb,
                  [] { queue_cut_short(40, status_reply(7, Bytes(30, 0x77))); }, 7},
        WriteCase{"SerialTransportResultAfterZeroStatus", kSerial,
                  [] { scripted::queue_serial(status_reply(0), -9); }, -9},
        WriteCase{"SerialTransportResultAfterStatusThree", kSerial,
                  [] { scripted::queue_serial(status_reply(3), -9); }, 3},
        WriteCase{"SerialTransportResultWithoutReply", kSerial, [] { scripted::queue_serial({}, -9); },
                  ZELMICSPI_ERR_LENGTH}),
    [](const testing::TestParamInfo<WriteCase> &param) { return std::string(param.param.name); });

TEST_F(CommandTest, SimpleWriteOffersAThirtyTwoByteReplyArea)
{
    scripted::queue_usb(usb_frame(status_reply(0, Bytes(36, 0x77))));
    ASSERT_EQ(SimpleWrite(kUsb, 0x2506, nullptr, 0), 0);
    EXPECT_EQ(lines()[3], "DataLength 40, maxBytesRead 32 ");
    EXPECT_EQ(scripted::usb_pending_bytes(), 0u);
}

// ---- SimpleReadWrite ----

struct ReadWriteCase {
    const char *name;
    std::uint32_t handle;
    std::uint32_t rxSize;
    std::function<void()> script;
    std::int32_t result;
    std::uint32_t received; // after the call; the caller set it to 0
    Bytes copied;           // what reached rxBuffer
};

void PrintTo(const ReadWriteCase &c, std::ostream *os) { *os << c.name; }

class SimpleReadWriteResults : public CommandTest, public testing::WithParamInterface<ReadWriteCase> {};

TEST_P(SimpleReadWriteResults, CopyOrStatusWordByRxSize)
{
    const ReadWriteCase &c = GetParam();
    c.script();
    // Exactly rxSize bytes on the heap, so a copy past it is caught; with
    // rxSize 0 no buffer at all, as the call must not touch it.
    std::uint8_t *rx = c.rxSize > 0 ? static_cast<std::uint8_t *>(std::malloc(c.rxSize)) : nullptr;
    if (rx != nullptr)
        std::memset(rx, 0xEE, c.rxSize);
    std::uint32_t received = 0;
    EXPECT_EQ(SimpleReadWrite(c.handle, 0x2506, 0, nullptr, 0, rx, c.rxSize, &received), c.result);
    EXPECT_EQ(received, c.received);
    if (rx != nullptr) {
        Bytes expected = c.copied;
        expected.resize(c.rxSize, 0xEE);
        EXPECT_EQ(Bytes(rx, rx + c.rxSize), expected);
    }
    std::free(rx);
}

const Bytes kTwelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

INSTANTIATE_TEST_SUITE_P(
    Generic, SimpleReadWriteResults,
    testing::Values(
        ReadWriteCase{"Rx20TwelveBytes", kUsb, 20, [] { scripted::queue_usb(usb_frame(kTwelve)); }, 0, 12, kTwelve},
        ReadWriteCase{"Rx8StatusWordNotLookedAt", kUsb, 8,
                      [] { scripted::queue_usb(usb_frame(status_reply(7, {1, 2, 3, 4}))); }, 0, 8,
                      status_reply(7, {1, 2, 3, 4})},
        ReadWriteCase{"Rx20HeaderWriteFails", kUsb, 20, [] { scripted::fail_usb_write(1); }, ZELMICSPI_ERR_WRITE, 0,
                      {}},
        ReadWriteCase{"Rx8Timeout", kUsb, 8, [] {}, ZELMICSPI_ERR_READ, 0, {}},
        // The first rxSize bytes had been delivered when the surplus was lost.
        ReadWriteCase{"Rx4SurplusLost", kUsb, 4, [] { queue_cut_short(10, {1, 2, 3, 4, 5, 6}); },
                      ZELMICSPI_ERR_READ, 4, {1, 2, 3, 4}},
        ReadWriteCase{"Rx8SerialTransportResult", kSerial, 8, [] { scripted::queue_serial({1, 2, 3}, -9); }, -9,
                      3, {1, 2, 3}},
        ReadWriteCase{"Rx0ZeroStatus", kUsb, 0, [] { scripted::queue_usb(usb_frame(status_reply(0))); }, 0, 4, {}},
        ReadWriteCase{"Rx0StatusSeven", kUsb, 0, [] { scripted::queue_usb(usb_frame(status_reply(7))); }, 7, 4,
                      {}},
        ReadWriteCase{"Rx0TwoBytes", kUsb, 0, [] { scripted::queue_usb(usb_frame({0, 0})); }, ZELMICSPI_ERR_LENGTH,
                      2, {}},
        ReadWriteCase{"Rx0LongerReplyIsCutToTheStatusWord", kUsb, 0,
                      [] { scripted::queue_usb(usb_frame(status_reply(0, Bytes(8, 0x55)))); }, 0, 4, {}},
        ReadWriteCase{"Rx0HeaderWriteFails", kUsb, 0, [] { scripted::fail_usb_write(1); }, ZELMICSPI_ERR_LENGTH, 0,
                      {}},
        ReadWriteCase{"Rx0SurplusLostAfterZeroStatus", kUsb, 0, [] { queue_cut_short(8, status_reply(0, {1})); },
                      ZELMICSPI_ERR_READ, 4, {}},
        ReadWriteCase{"Rx0SurplusLostAfterStatusFive", kUsb, 0, [] { queue_cut_short(8, status_reply(5, {1})); },
                      5, 4, {}},
        ReadWriteCase{"Rx0SerialTransportResultAfterZeroStatus", kSerial, 0,
                      [] { scripted::queue_serial(status_reply(0), -9); }, -9, 4, {}}),
    [](const testing::TestParamInfo<ReadWriteCase> &param) { return std::string(param.param.name); });

TEST_F(CommandTest, SimpleReadWriteWithRxSizeZeroStillAsksForAStatusWord)
{
    scripted::set_block_mode(true);
    scripted::queue_serial(status_reply(0), 0);
    std::uint32_t received = 0;
    EXPECT_EQ(SimpleReadWrite(kSerial, 0x2506, 0, nullptr, 0, nullptr, 0, &received), 0);
    const auto calls = scripted::serial_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, command_request(0x2506)) << "a read request";
    EXPECT_EQ(calls[0].capacity, 4u);
}

// The caller's count still holds a figure from before and the exchange fails
// before it sets it: what the call reads from its working area must be zeros.
TEST_F(CommandTest, SimpleReadWriteWithAStaleCountCopiesZeros)
{
    constexpr std::uint32_t rxSize = 200;
    Bytes rx(rxSize, 0xEE);
    std::uint32_t received = 150;
    testsupport::leave_heap_leftovers(rxSize);
    EXPECT_EQ(SimpleReadWrite(kUsb, 0x2506, 0, nullptr, 0, rx.data(), rxSize, &received), ZELMICSPI_ERR_READ);
    EXPECT_EQ(received, 150u) << "not zeroed by the call";
    Bytes expected(150, 0);
    expected.resize(rxSize, 0xEE);
    EXPECT_EQ(rx, expected);
}

TEST_F(CommandTest, SimpleReadWriteWithAStaleCountReadsAZeroStatusWord)
{
    std::uint32_t received = 4;
    testsupport::leave_heap_leftovers(4);
    // No status word arrived: the exchange's own result, not stale bytes.
    EXPECT_EQ(SimpleReadWrite(kUsb, 0x2506, 0, nullptr, 0, nullptr, 0, &received), ZELMICSPI_ERR_READ);
    EXPECT_EQ(received, 4u);
}

// ---- SimpleRead ----

struct ReadCase {
    const char *name;
    std::uint32_t handle;
    std::uint32_t bufferSize;
    std::function<void()> script;
    std::int32_t result;
    std::uint32_t received; // the caller set it to kNotSet
};

void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class SimpleReadResults : public CommandTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(SimpleReadResults, ReturnTheExchangeResultAndLeaveTheCountToIt)
{
    const ReadCase &c = GetParam();
    c.script();
    Bytes buffer(c.bufferSize);
    std::uint32_t received = kNotSet;
    EXPECT_EQ(SimpleRead(c.handle, 0x2506, buffer.data(), c.bufferSize, &received), c.result);
    EXPECT_EQ(received, c.received);
}

INSTANTIATE_TEST_SUITE_P(
    Generic, SimpleReadResults,
    testing::Values(
        ReadCase{"ShortReplyIsNotTested", kUsb, 7, [] { scripted::queue_usb(usb_frame({1, 2})); }, 0, 2},
        ReadCase{"StatusWordIsNotLookedAt", kUsb, 7, [] { scripted::queue_usb(usb_frame(status_reply(7))); }, 0, 4},
        // Every byte is surplus: read and discarded.
        ReadCase{"BufferSizeZero", kUsb, 0, [] { scripted::queue_usb(usb_frame({1, 2, 3, 4, 5})); }, 0, 0},
        ReadCase{"HeaderWriteFailsLeavesTheCount", kUsb, 7, [] { scripted::fail_usb_write(1); }, ZELMICSPI_ERR_WRITE,
                 kNotSet},
        ReadCase{"TimeoutLeavesTheCount", kUsb, 7, [] {}, ZELMICSPI_ERR_READ, kNotSet},
        ReadCase{"SurplusLost", kUsb, 4, [] { queue_cut_short(6, {1, 2, 3, 4, 5}); }, ZELMICSPI_ERR_READ, 4},
        ReadCase{"InvalidHandle", 40, 7, [] {}, ZELMICSPI_ERR_HANDLE, kNotSet},
        ReadCase{"SerialTransportResult", kSerial, 7, [] { scripted::queue_serial({1, 2, 3}, -104); }, -104, 3}),
    [](const testing::TestParamInfo<ReadCase> &param) { return std::string(param.param.name); });

TEST_F(CommandTest, SimpleReadGoesStraightIntoTheCallersBuffer)
{
    scripted::queue_usb(usb_frame({1, 2, 3}));
    Bytes buffer(7, 0xEE);
    std::uint32_t received = 0;
    ASSERT_EQ(SimpleRead(kUsb, 0x2506, buffer.data(), 7, &received), 0);
    EXPECT_EQ(buffer, (Bytes{1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// ---- CallMethod ----

struct CallCase {
    const char *name;
    std::uint32_t handle;
    std::function<void()> script;
    std::int32_t result;
    std::int32_t value; // stored in the caller's variable, which held 0x5A5A5A5A
};

void PrintTo(const CallCase &c, std::ostream *os) { *os << c.name; }

class CallMethodResults : public CommandTest, public testing::WithParamInterface<CallCase> {};

constexpr std::int32_t kUntouched = 0x5A5A5A5A;

TEST_P(CallMethodResults, TakesTheValueFromAnEightByteReply)
{
    const CallCase &c = GetParam();
    c.script();
    std::int32_t value = kUntouched;
    const std::uint8_t data[] = {0x01};
    EXPECT_EQ(ZELMICSPI_CallMethod(c.handle, &value, 0x2605, data, 1), c.result);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Generic, CallMethodResults,
    testing::Values(
        CallCase{"EightBytes", kUsb,
                 [] { scripted::queue_usb(usb_frame({0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})); }, 0, 1},
        CallCase{"NegativeValue", kUsb,
                 [] { scripted::queue_usb(usb_frame({0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})); }, 0, -2},
        CallCase{"FourBytes", kUsb, [] { scripted::queue_usb(usb_frame({0x01, 0, 0, 0})); }, ZELMICSPI_ERR_LENGTH,
                 kUntouched},
        CallCase{"NineBytes", kUsb, [] { scripted::queue_usb(usb_frame(Bytes(9, 0x01))); }, ZELMICSPI_ERR_LENGTH,
                 kUntouched},
        CallCase{"Timeout", kUsb, [] {}, ZELMICSPI_ERR_READ, kUntouched},
        CallCase{"HeaderWriteFails", kUsb, [] { scripted::fail_usb_write(1); }, ZELMICSPI_ERR_WRITE, kUntouched},
        CallCase{"SerialTransportResult", kSerial, [] { scripted::queue_serial(Bytes(8, 0x01), -9); }, -9,
                 kUntouched},
        CallCase{"SerialEightBytes", kSerial, [] { scripted::queue_serial({0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}, 0); },
                 0, 0x11223344}),
    [](const testing::TestParamInfo<CallCase> &param) { return std::string(param.param.name); });

TEST_F(CommandTest, CallMethodNamesItselfBeforeTheExchange)
{
    scripted::queue_usb(usb_frame({1, 0, 0, 0, 0, 0, 0, 0}));
    std::int32_t value = 0;
    ASSERT_EQ(ZELMICSPI_CallMethod(kUsb, &value, 0x2605, nullptr, 0), 0);
    const auto out = lines();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "*** CallMethod ");
    EXPECT_EQ(out[1], ">>> 4F 34 12 E8 03 00 00 05 26 ");
}

// A transport whose count runs ahead of the bytes it placed: the value is
// read from a cleared area, never from whatever the heap held.
TEST_F(CommandTest, CallMethodReadsNoStaleBytes)
{
    scripted::queue_serial_claiming({}, 8);
    std::int32_t value = kUntouched;
    testsupport::leave_heap_leftovers(1024);
    EXPECT_EQ(ZELMICSPI_CallMethod(kSerial, &value, 0x2605, nullptr, 0), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(CommandTest, CallMethodOffersAKilobyteReplyArea)
{
    scripted::set_block_mode(true);
    scripted::queue_serial(Bytes(8, 0), 0);
    std::int32_t value = 0;
    ZELMICSPI_CallMethod(kSerial, &value, 0x2605, nullptr, 0);
    ASSERT_EQ(scripted::serial_calls().size(), 1u);
    EXPECT_EQ(scripted::serial_calls()[0].capacity, 1024u);
}

} // namespace
