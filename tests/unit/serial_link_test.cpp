// The serial link: command requests rewritten outside block mode (link
// class, reply capacity), passed through and traced in block mode, and a
// transport that claims more reply bytes than it had room for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "command_fixture.h"

using namespace commandtest;

namespace {

class SerialLink : public CommandTest {
protected:
    // One raw exchange of request, into a reply buffer of capacity bytes.
    std::int32_t exchange(const Bytes &request, std::uint32_t capacity)
    {
        reply.assign(capacity, 0xEE);
        received = kNotSet;
        return ZELMICSPI_TransceiveData(kSerial, request.data(), static_cast<std::uint32_t>(request.size()),
                                        reply.data(), capacity, &received);
    }

    // The request as the serial link rewrites it outside block mode.
    static Bytes rewritten(std::uint16_t word, std::uint8_t linkClass, std::uint32_t capacity,
                           const Bytes &payload = {})
    {
        return Bytes{0x4F, linkClass, 0x00} + le32(capacity) +
               Bytes{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)} + payload;
    }

    Bytes reply;
    std::uint32_t received = kNotSet;
};

// ---- link class of every command word ----

struct LinkClassCase {
    std::uint16_t word;
    std::uint8_t linkClass;
};

void PrintTo(const LinkClassCase &c, std::ostream *os) { *os << "word " << c.word << " class " << +c.linkClass; }

const std::vector<std::uint16_t> kClassOne = {0x1008, 0x242E, 0x250A, 0x250F, 0x2512, 0x2514, 0x2515,
                                              0x2517, 0x251B, 0x2522, 0x2534, 0x253B, 0x2541, 0x256D,
                                              0x2605, 0x2800, 0x2906, 0x290A, 0x290E, 0x2919, 0x2920};
const std::vector<std::uint16_t> kClassTwo = {0x2900, 0x2921};

std::vector<LinkClassCase> read_cases()
{
    std::vector<LinkClassCase> cases;
    for (std::uint16_t word : kClassOne)
        cases.push_back({word, 1});
    for (std::uint16_t word : kClassTwo)
        cases.push_back({word, 2});
    // Neighbours of listed words, the typed calls' codes, and the extremes.
    for (std::uint16_t word : std::vector<std::uint16_t>{0x1007, 0x1009, 0x2604, 0x2606, 0x2901, 0x2922, 0x2100, 0x2506,
                                                           0x250E, 0x0000, 0xFFFF, 0xA605, 0xA900})
        cases.push_back({word, 0});
    return cases;
}

std::string word_name(std::uint16_t word)
{
    char name[16];
    std::snprintf(name, sizeof name, "0x%04X", word);
    return name;
}

class SerialReadLinkClass : public SerialLink, public testing::WithParamInterface<LinkClassCase> {};

// SimpleRead sends the code's bits 8-15 unchanged, so any command word can
// be put on the line through it.
TEST_P(SerialReadLinkClass, ReplacesTheIdentityFields)
{
    const LinkClassCase &c = GetParam();
    scripted::queue_serial(Bytes(7, 0x11), 0);
    Bytes buffer(7);
    std::uint32_t count = 0;
    ASSERT_EQ(SimpleRead(kSerial, c.word, buffer.data(), 7, &count), 0);
    const auto calls = scripted::serial_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, rewritten(c.word, c.linkClass, 7));
    EXPECT_EQ(calls[0].handle, kSerial);
    EXPECT_EQ(calls[0].capacity, 7u);
    EXPECT_EQ(calls[0].timeout, 1000u);
    EXPECT_EQ(buffer, Bytes(7, 0x11));
}

INSTANTIATE_TEST_SUITE_P(SerialLink, SerialReadLinkClass, testing::ValuesIn(read_cases()),
                         [](const testing::TestParamInfo<LinkClassCase> &param) {
                             return word_name(param.param.word) + "_Class" + std::to_string(param.param.linkClass);
                         });

class SerialWriteLinkClass : public SerialLink, public testing::WithParamInterface<std::uint16_t> {};

// The write flag is part of the command word, so no write is in the table.
TEST_P(SerialWriteLinkClass, IsAlwaysClassZero)
{
    const std::uint16_t code = GetParam();
    scripted::queue_serial(status_reply(0), 0);
    const std::uint8_t data[] = {0xD1, 0xD2};
    ASSERT_EQ(SimpleWrite(kSerial, code, data, 2), 0);
    EXPECT_EQ(last_serial_request(), rewritten(static_cast<std::uint16_t>(code | 0x8000), 0, 32, {0xD1, 0xD2}));
}

std::vector<std::uint16_t> listed_words()
{
    std::vector<std::uint16_t> words = kClassOne;
    words.insert(words.end(), kClassTwo.begin(), kClassTwo.end());
    return words;
}

INSTANTIATE_TEST_SUITE_P(SerialLink, SerialWriteLinkClass, testing::ValuesIn(listed_words()),
                         [](const testing::TestParamInfo<std::uint16_t> &param) { return word_name(param.param); });

// ---- the reply capacity each call offers, in bytes 3-6 ----

struct CapacityCase {
    const char *name;
    std::function<void()> call;
    std::uint16_t word;
    std::uint32_t capacity;
};

void PrintTo(const CapacityCase &c, std::ostream *os) { *os << c.name; }

class SerialCapacity : public SerialLink, public testing::WithParamInterface<CapacityCase> {};

TEST_P(SerialCapacity, IsSentInPlaceOfTheSerialNumber)
{
    const CapacityCase &c = GetParam();
    c.call();
    const auto calls = scripted::serial_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Bytes(calls[0].request.begin(), calls[0].request.begin() + 9), rewritten(c.word, 0, c.capacity));
    EXPECT_EQ(calls[0].capacity, c.capacity);
}

INSTANTIATE_TEST_SUITE_P(
    SerialLink, SerialCapacity,
    testing::Values(
        CapacityCase{"GetSerialNumberBox",
                     [] {
                         std::uint8_t serial[4];
                         ZELMICSPI_GetSerialNumberBox(kSerial, serial);
                     },
                     0x2100, 4},
        CapacityCase{"GetNO2Addition",
                     [] {
                         zelmicspi_record7 record;
                         ZELMICSPI_GetNO2Addition(kSerial, &record);
                     },
                     0x2506, 7},
        CapacityCase{"SetO2Ref", [] { ZELMICSPI_SetO2Ref(kSerial, zelmicspi_record7{}); }, 0xA50E, 32},
        CapacityCase{"GetBoxListOfThree",
                     [] {
                         std::uint8_t leading = 0;
                         std::uint8_t list[6];
                         ZELMICSPI_GetBoxList(kSerial, &leading, list, 3);
                     },
                     0x2604, 7},
        CapacityCase{"CallMethod",
                     [] {
                         std::int32_t value = 0;
                         ZELMICSPI_CallMethod(kSerial, &value, 0x2100, nullptr, 0);
                     },
                     0x2100, 1024},
        CapacityCase{"SimpleReadWriteRxSizeZero",
                     [] {
                         std::uint32_t count = 0;
                         SimpleReadWrite(kSerial, 0x2100, 0, nullptr, 0, nullptr, 0, &count);
                     },
                     0x2100, 4}),
    [](const testing::TestParamInfo<CapacityCase> &param) { return std::string(param.param.name); });

TEST_F(SerialLink, CapacityIsWrittenLittleEndianInAllFourBytes)
{
    // The transport delivers nothing, so the small buffer behind the large
    // capacity is never written.
    scripted::queue_serial({}, 0);
    const Bytes request = command_request(0x2100);
    std::uint8_t buffer[1];
    std::uint32_t count = 0;
    ZELMICSPI_TransceiveData(kSerial, request.data(), 9, buffer, 0x0A0B0C0D, &count);
    EXPECT_EQ(last_serial_request(), rewritten(0x2100, 0, 0x0A0B0C0D));
}

// ---- what goes out unchanged ----

class SerialUnchanged : public SerialLink, public testing::WithParamInterface<Bytes> {};

TEST_P(SerialUnchanged, IsNotRewritten)
{
    scripted::queue_serial({0x01}, 0);
    ASSERT_EQ(exchange(GetParam(), 8), 0);
    EXPECT_EQ(last_serial_request(), GetParam());
    EXPECT_EQ(scripted::serial_calls()[0].timeout, 1000u);
}

INSTANTIATE_TEST_SUITE_P(SerialLink, SerialUnchanged,
                         testing::Values(Bytes{0x42}, Bytes{0x40}, Bytes{},
                                         Bytes{0x4F, 0x34, 0x12, 0xE8, 0x03, 0x00, 0x00, 0x06},
                                         Bytes{0x50, 0x34, 0x12, 0xE8, 0x03, 0x00, 0x00, 0x05, 0x26},
                                         Bytes{0x22, 0x34, 0x12, 0xE8, 0x03, 0x00, 0x00, 0x05, 0x26, 0x01}));

TEST_F(SerialLink, TheCallersRequestIsNeverChanged)
{
    const Bytes original = command_request(0x2605, {0x01, 0x02});
    Bytes request = original;
    scripted::queue_serial({0x01}, 0);
    ZELMICSPI_TransceiveData(kSerial, request.data(), static_cast<std::uint32_t>(request.size()), reply.data(), 0,
                             &received);
    EXPECT_EQ(request, original);
    EXPECT_EQ(last_serial_request(), rewritten(0x2605, 1, 0, {0x01, 0x02}));
}

TEST_F(SerialLink, TransportResultAndCountArePassedThrough)
{
    scripted::queue_serial({0x01, 0x02}, -104);
    EXPECT_EQ(exchange(command_request(0x2506), 8), -104);
    EXPECT_EQ(received, 2u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 2), (Bytes{0x01, 0x02}));
}

// ---- block mode ----

TEST_F(SerialLink, BlockModeIsAskedAnewForEachExchange)
{
    const Bytes request = command_request(0x2605);
    scripted::set_block_mode(true);
    scripted::queue_serial({0x01}, 0);
    exchange(request, 8);
    scripted::set_block_mode(false);
    scripted::queue_serial({0x01}, 0);
    exchange(request, 8);
    scripted::set_block_mode(true);
    scripted::queue_serial({0x01}, 0);
    exchange(request, 8);

    const auto calls = scripted::serial_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(scripted::blockmode_queries(), 3u);
    EXPECT_EQ(calls[0].request, request);
    EXPECT_EQ(calls[0].timeout, 10000u);
    EXPECT_EQ(calls[1].request, rewritten(0x2605, 1, 8));
    EXPECT_EQ(calls[1].timeout, 1000u);
    EXPECT_EQ(calls[2].request, request);
    EXPECT_EQ(calls[2].timeout, 10000u);
}

TEST_F(SerialLink, BlockModeTracesBothDirections)
{
    scripted::set_block_mode(true);
    scripted::queue_serial({0xA1, 0xA2, 0xA3}, 0);
    ASSERT_EQ(exchange(command_request(0x2506, {0x01, 0x02}), 8), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"BT> 4F 34 12 E8 03 00 00 06 25 01 ", "BT> 02 ", "BT< A1 A2 A3 "}));
}

TEST_F(SerialLink, BlockModeTracesTheReplyWhateverTheTransportReturned)
{
    scripted::set_block_mode(true);
    scripted::queue_serial({}, -104);
    EXPECT_EQ(exchange({0x42}, 6), -104);
    EXPECT_EQ(lines(), (std::vector<std::string>{"BT> 42 ", "BT< "}));
}

TEST_F(SerialLink, OutsideBlockModeTheExchangeLeavesNoTrace)
{
    scripted::queue_serial({0x01, 0x02}, 0);
    scripted::queue_serial({}, -104);
    scripted::queue_serial(Bytes(7, 0x07), 0);
    exchange(command_request(0x2605), 8);
    exchange({0x42}, 6);
    zelmicspi_record7 record;
    ASSERT_EQ(ZELMICSPI_GetNO2Addition(kSerial, &record), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"III GET QUENVO_NO2_ADDITION "}) << "only the typed call's own line";
}

// ---- a transport that claims more than it had room for ----

TEST_F(SerialLink, ReplyLineShowsNoMoreThanTheCapacity)
{
    scripted::set_block_mode(true);
    scripted::queue_serial_claiming({0xA1, 0xA2, 0xA3, 0xA4}, 5000);
    std::uint8_t *buffer = static_cast<std::uint8_t *>(std::malloc(4));
    const std::uint8_t request[] = {0x42};
    std::uint32_t count = 0;
    EXPECT_EQ(ZELMICSPI_TransceiveData(kSerial, request, 1, buffer, 4, &count), 0);
    std::free(buffer);
    EXPECT_EQ(lines().back(), "BT< A1 A2 A3 A4 ");
}

// The calls that hand the count to the application never say more than was
// placed in its buffer, whatever figure the transport gives, in either mode.
TEST_F(SerialLink, CountHandedOutNeverExceedsTheCapacity)
{
    using Call = std::function<std::int32_t(std::uint8_t *, std::uint32_t *)>;
    const std::uint8_t request[] = {0x42};
    const std::pair<const char *, Call> calls[] = {
        {"TransceiveData", [&](std::uint8_t *rx, std::uint32_t *count) {
             return ZELMICSPI_TransceiveData(kSerial, request, 1, rx, 4, count);
         }},
        {"SimpleRead", [](std::uint8_t *rx, std::uint32_t *count) { return SimpleRead(kSerial, 0x2506, rx, 4, count); }},
        {"SimpleReadWrite", [](std::uint8_t *rx, std::uint32_t *count) {
             return SimpleReadWrite(kSerial, 0x2506, 0, nullptr, 0, rx, 4, count);
         }},
    };
    for (bool block : {false, true}) {
        for (const auto &[name, call] : calls) {
            SCOPED_TRACE(std::string(name) + (block ? " in block mode" : ""));
            scripted::reset();
            scripted::set_block_mode(block);
            scripted::queue_serial_claiming({0x01, 0x02, 0x03, 0x04}, 5000);
            std::uint8_t rx[4] = {};
            std::uint32_t count = 0;
            EXPECT_EQ(call(rx, &count), 0);
            EXPECT_EQ(count, 4u);
            EXPECT_EQ(Bytes(rx, rx + 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
        }
    }
}

TEST_F(SerialLink, BoxListCopiesNoMoreThanItsReplyBuffer)
{
    scripted::queue_serial_claiming({0x02, 0x10, 0x00, 0x20, 0x00}, 5000);
    std::uint8_t leading = 0;
    std::uint8_t *list = static_cast<std::uint8_t *>(std::malloc(4));
    EXPECT_EQ(ZELMICSPI_GetBoxList(kSerial, &leading, list, 2), 0);
    EXPECT_EQ(leading, 0x02);
    EXPECT_EQ(Bytes(list, list + 4), (Bytes{0x10, 0x00, 0x20, 0x00}));
    std::free(list);
}

} // namespace
