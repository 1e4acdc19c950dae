// The tool's parsing and wording of bytes, numbers, command codes and result codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "command_code.h"
#include "echo.h"
#include "errors.h"
#include "hex.h"
#include "json_text.h"
#include "numbers.h"
#include "timestamp.h"
#include "result_codes.h"

using namespace zelmic::tool;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string usage_message(void (*attempt)(const std::string &), const std::string &text)
{
    try {
        attempt(text);
    } catch (const UsageError &e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(Hex, AcceptsTheSpellingsPeopleUse)
{
    const struct {
        const char *text;
        Bytes bytes;
    } cases[] = {
        {"01 02 0a", {0x01, 0x02, 0x0A}},
        {"01020A", {0x01, 0x02, 0x0A}},
        {"01:02:0A", {0x01, 0x02, 0x0A}},
        {"0x01,0x02,0x0A", {0x01, 0x02, 0x0A}},
        {"01-02-0a", {0x01, 0x02, 0x0A}},
        {"  01\t0203 ", {0x01, 0x02, 0x03}},
        {"0XfF0b", {0xFF, 0x0B}},
        {"", {}},
        {" , ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_hex(c.text), c.bytes) << "'" << c.text << "'";
}

TEST(Hex, RefusesWithAMessageNamingTheGroup)
{
    auto attempt = [](const std::string &text) { (void)parse_hex(text); };
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"01 023", "odd number of hex digits in '023'"},
        {"0x1", "odd number of hex digits in '0x1'"},
        {"01 0g", "bad hex character 'g' in '0g'"},
        {"01;02", "bad hex character ';' in '01;02'"},
        {"0x", "no hex digits in '0x'"},
        {"01 0x 02", "no hex digits in '0x'"},
        {"\x01" "1", "bad hex character (byte 1)"},
    };
    for (const auto &c : cases)
        EXPECT_NE(usage_message(attempt, c.text).find(c.message), std::string::npos)
            << "'" << c.text << "' gave: " << usage_message(attempt, c.text);
}

TEST(Hex, FormatsAsUpperCasePairs)
{
    EXPECT_EQ(format_hex(Bytes{0x01, 0xAB, 0x00}), "01 AB 00");
    EXPECT_EQ(format_hex(Bytes{}), "");
    const Bytes all = {0x00, 0x7F, 0x80, 0xFF};
    EXPECT_EQ(parse_hex(format_hex(all)), all);
}

TEST(Hex, DumpsAsHexdumpDoes)
{
    // hexdump -C of the same bytes.
    const std::string text = "Hello, analyser!";
    Bytes bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), {0x00, 0x01, 0x7F, 0xFF});
    EXPECT_EQ(format_dump(bytes.data(), bytes.size()),
              "00000000  48 65 6c 6c 6f 2c 20 61  6e 61 6c 79 73 65 72 21  |Hello, analyser!|\n"
              "00000010  00 01 7f ff                                       |....|\n"
              "00000014\n");
    EXPECT_EQ(format_dump(bytes.data(), 8), "00000000  48 65 6c 6c 6f 2c 20 61                           |Hello, a|\n"
                                            "00000008\n");
    EXPECT_EQ(format_dump(bytes.data(), 0), "");
}

TEST(Timestamp, UtcToTheMillisecond)
{
    using namespace std::chrono;
    const struct {
        long long ms;
        const char *text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {951782400000LL + 86399999, "2000-02-29T23:59:59.999Z"}, // a leap day
        {1798629123456LL, "2026-12-30T11:12:03.456Z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utc_timestamp(system_clock::time_point(duration_cast<system_clock::duration>(milliseconds(c.ms)))),
                  c.text);
}

TEST(Echo, CutsALongWordWithoutSplittingACharacter)
{
    const std::string forty(40, 'w');
    const struct {
        std::string word, shown;
    } cases[] = {
        {"", ""},
        {forty, forty},
        {forty + "w", forty + "..."},
        {std::string(1000000, 'w'), forty + "..."},
        // A two-byte character across the cut goes whole to the part cut off.
        {std::string(39, 'w') + "\xC3\xA9" + "w", std::string(39, 'w') + "..."},
        {std::string(38, 'w') + "\xC3\xA9" + "w", std::string(38, 'w') + "\xC3\xA9" + "..."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(echoed(c.word), c.shown) << c.word.size();
    EXPECT_EQ(with_words_echoed("bad  " + forty + "ww here "), "bad  " + forty + "... here ");
}

// Both zelmic and zelmic-sim read their numbers through these.
TEST(Numbers, ReadDecimalAndHexAndNothingElse)
{
    constexpr std::int64_t max64 = INT64_MAX, min64 = INT64_MIN;
    const struct {
        const char *text;
        std::int64_t least, most;
        const char *message; // "" when accepted
        std::int64_t value;
    } cases[] = {
        {"250", 1, 3600000, "", 250},
        {"0x1F", 0, 255, "", 31},
        {"0XfF", 0, 255, "", 255},
        {"010", 0, 255, "", 10}, // not octal
        {"1", 1, 3600000, "", 1},
        {"3600000", 1, 3600000, "", 3600000},
        {"-5", -10, 10, "", -5},
        {"-0x7FFFFFFF", INT32_MIN, UINT32_MAX, "", -0x7FFFFFFF},
        {"9223372036854775807", 0, max64, "", max64},
        {"-9223372036854775808", min64, max64, "", min64},
        {"0", 1, 3600000, "0 is out of range (1 to 3600000)", 0},
        {"3600001", 1, 3600000, "3600001 is out of range (1 to 3600000)", 0},
        {"-11", -10, 10, "-11 is out of range (-10 to 10)", 0},
        {"9223372036854775808", 0, max64, "9223372036854775808 is out of range", 0},
        {"-9223372036854775809", min64, max64, "-9223372036854775809 is out of range", 0},
        {"99999999999999999999", 0, 255, "99999999999999999999 is out of range (0 to 255)", 0},
        {"0x10000000000000000", 0, 255, "0x10000000000000000 is out of range", 0},
        {"abc", 1, 3600000, "'abc' is not a number (1 to 3600000)", 0},
        {"", 0, 255, "'' is not a number (0 to 255)", 0},
        {"0x", 0, 255, "'0x' is not a number", 0},
        {"-1", 0, 255, "'-1' is not a number (0 to 255)", 0},
        {"-", -10, 10, "'-' is not a number", 0},
        {"+5", 0, 255, "'+5' is not a number", 0},
        {" 5", 0, 255, "' 5' is not a number", 0},
        {"5 ", 0, 255, "'5 ' is not a number", 0},
        {"12abc", 0, 255, "'12abc' is not a number", 0},
        {"0x1g", 0, 255, "'0x1g' is not a number", 0},
        {"99999999999999999999x", 0, 255, "'99999999999999999999x' is not a number", 0},
        {"1e3", 0, 5000, "'1e3' is not a number", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::int64_t value = 42;
        const std::string message = checked_number(c.text, c.least, c.most, value);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        if (*c.message == '\0')
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(value, 42) << "left alone";
    }
}

TEST(Numbers, BaudRateIsOneTheTransportsOffer)
{
    std::uint32_t baud = 0;
    EXPECT_EQ(checked_baud_rate("9600", baud), "");
    EXPECT_EQ(baud, 9600u);
    EXPECT_EQ(checked_baud_rate("0x1C200", baud), "");
    EXPECT_EQ(baud, 115200u);
    const struct {
        const char *text;
        const char *message;
    } refused[] = {
        {"12345", "12345 is not a supported rate; the supported rates: 50 75 110 "},
        {"0", "0 is not a supported rate"},
        {"4294976896", "4294976896 is not a supported rate"}, // 9600 above 2^32: not cut to 9600
        {"fast", "'fast' is not a number; the supported rates: 50 75 110 "},
    };
    for (const auto &c : refused) {
        baud = 7;
        const std::string message = checked_baud_rate(c.text, baud);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_NE(message.find(" 4000000"), std::string::npos) << message;
        EXPECT_EQ(baud, 7u);
    }
}

TEST(CommandCode, AcceptsHexDecimalAndNames)
{
    const struct {
        const char *text;
        std::uint16_t code;
    } cases[] = {
        {"0x2506", 0x2506}, {"9478", 0x2506},  {"0X250e", 0x250E}, {"0", 0},
        {"65535", 0xFFFF},  {"0xFFFF", 0xFFFF}, {"007", 7},
        {"QUENVO_O2REF", 0x250E}, {"quenvo_list_box", 0x2604}, {"Quenvo_Serial", 0x2100},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_command_code(c.text), c.code) << c.text;
}

TEST(CommandCode, RefusesWhatWouldBeSentWrong)
{
    auto attempt = [](const std::string &text) { (void)parse_command_code(text); };
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"0x10000", "out of range"},
        {"65536", "out of range"},
        {"99999999999999999999", "out of range"},
        {"0xFFFFFFFF2506", "out of range"},
        {"", "bad command code ''"},
        {"0x", "bad command code"},
        {"12a", "bad command code '12a'"},
        {"0x25g6", "bad command code"},
        {"-1", "bad command code"},
        {"+5", "bad command code"},
        {" 1", "bad command code"},
        {"QUENVO_O2", "bad command code"},
    };
    for (const auto &c : cases)
        EXPECT_NE(usage_message(attempt, c.text).find(c.message), std::string::npos)
            << "'" << c.text << "' gave: " << usage_message(attempt, c.text);
}

TEST(CommandCode, FormatsAndNames)
{
    EXPECT_EQ(format_command_code(0x2506), "0x2506");
    EXPECT_EQ(format_command_code(0x000A), "0x000A");
    EXPECT_EQ(command_name(0x2506), "QUENVO_NO2_ADDITION");
    EXPECT_EQ(command_name(0x2507), "");
}

TEST(ResultCodes, TellTheLibraryTheTransportAndTheInstrumentApart)
{
    EXPECT_EQ(describe_result(-2), "-2 (reply did not arrive)");
    EXPECT_EQ(describe_result(-100), "-100 (handle not open)");
    EXPECT_EQ(describe_result(-104), "-104 (no reply in time)");
    EXPECT_EQ(describe_result(0x104), "260 (0x104, status word from the instrument)");
    EXPECT_EQ(describe_result(-7), "-7 (0xFFFFFFF9, status word from the instrument)");
}

// Paths are bytes; JSON is UTF-8.
TEST(JsonText, BytesOutsideValidUtf8ReadAsLatin1)
{
    const struct {
        std::string bytes;
        std::string written;
    } cases[] = {
        {"/tmp/plain", "/tmp/plain"},
        {"/tmp/caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "/tmp/caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"/tmp/caf\xE9", "/tmp/caf\xC3\xA9"},
        {"\xFF\x80", "\xC3\xBF\xC2\x80"},
        // An overlong '/', a surrogate, a sequence cut short, past U+10FFFF.
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"\xE2\x82", "\xC3\xA2\xC2\x82"},
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(valid_utf8(c.bytes), c.written) << c.bytes;

    nlohmann::ordered_json document = {{"log_file", "/tmp/caf\xE9"}, {"trace", {"ok", "\xE9"}}, {"n", 1}};
    EXPECT_EQ(with_valid_utf8(document).dump(), "{\"log_file\":\"/tmp/caf\xC3\xA9\",\"trace\":[\"ok\",\"\xC3\xA9\"],\"n\":1}");
}

} // namespace
