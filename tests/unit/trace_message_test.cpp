// Messages: each "%u" replaced by its argument in unsigned decimal, the text
// cut at 127 characters, then the line's space.
#include <gtest/gtest.h>

#include <string>

#include "trace/trace.h"
#include "trace_capture.h"
#include "zelmicspi.h"

namespace {

using testsupport::last_line;

struct MessageCase {
    const char *name;
    std::string format;
    std::uint32_t first, second;
    std::string line;
};

void PrintTo(const MessageCase &c, std::ostream *os) { *os << c.name; }

class Messages : public testing::TestWithParam<MessageCase> {};

TEST_P(Messages, AreFormattedIntoOneLine)
{
    testsupport::TraceCapture trace;
    const MessageCase &c = GetParam();
    zelmic::trace::message(c.format.c_str(), c.first, c.second);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(last_line(), c.line);
}

const std::string long_text(126, 'm');

INSTANTIATE_TEST_SUITE_P(
    Trace, Messages,
    testing::Values(MessageCase{"Numbers", "DataLength %u, maxBytesRead %u", 0, 4294967295u,
                                "DataLength 0, maxBytesRead 4294967295 "},
                    MessageCase{"MoreFieldsThanArguments", "%u %u %u", 7, 8, "7 8 %u "},
                    MessageCase{"CutInsideANumber", long_text + "%u", 12345, 0, long_text + "1 "},
                    MessageCase{"CutText", long_text + "abc", 0, 0, long_text + "a "}),
    [](const testing::TestParamInfo<MessageCase> &param) { return std::string(param.param.name); });

} // namespace

namespace {

using testsupport::utf16;

// The library's own lines, with the file off and then on: the last line an
// application reads is the same either way, and it is the file's last line.
struct OwnLineCase {
    const char *name;
    void (*emit)();
    std::string last;
};

void PrintTo(const OwnLineCase &c, std::ostream *os) { *os << c.name; }

class OwnLines : public testing::TestWithParam<OwnLineCase> {};

TEST_P(OwnLines, ReadTheSameWithTheFileOffAndOn)
{
    const OwnLineCase &c = GetParam();
    c.emit();
    EXPECT_EQ(last_line(), c.last) << "file off";
    testsupport::TraceCapture trace;
    c.emit();
    ASSERT_FALSE(trace.lines().empty());
    EXPECT_EQ(trace.lines().back(), c.last);
    EXPECT_EQ(last_line(), c.last) << "file on";
}

const std::uint8_t counting[25] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
// Prefixes and formats outlive the call, as the library's constants do.
const std::string nearly_full(253, 'p');
const std::string cut_format = long_text + "%u";

INSTANTIATE_TEST_SUITE_P(
    Trace, OwnLines,
    testing::Values(
        OwnLineCase{"BytesOverSeveralLines", [] { zelmic::trace::log(">>>", counting, 25); }, ">>> 15 16 17 18 19 "},
        OwnLineCase{"BytesEndingOnAFullLine", [] { zelmic::trace::log("<<<", counting, 20); },
                    "<<< 0B 0C 0D 0E 0F 10 11 12 13 14 "},
        OwnLineCase{"NoBytes", [] { zelmic::trace::log("+++ Data length zero"); }, "+++ Data length zero "},
        OwnLineCase{"NoPrefix", [] { zelmic::trace::log(nullptr, counting, 3); }, "01 02 03 "},
        OwnLineCase{"NearlyFullLine", [] { zelmic::trace::log(nearly_full.c_str(), counting, 2); },
                    nearly_full + " 0"},
        OwnLineCase{"Message", [] { zelmic::trace::message("DataLength %u, maxBytesRead %u", 40, 32); },
                    "DataLength 40, maxBytesRead 32 "},
        OwnLineCase{"MessageCut", [] { zelmic::trace::message(cut_format.c_str(), 12345); },
                    long_text + "1 "}),
    [](const testing::TestParamInfo<OwnLineCase> &param) { return std::string(param.param.name); });

// The last line is whichever came last, the library's or an application's,
// and a short buffer gets its start.
TEST(Trace, LastLineIsTheLatestOfOwnAndApplicationLines)
{
    zelmic::trace::message("TTT %u Ticks", 7);
    EXPECT_EQ(last_line(), "TTT 7 Ticks ");
    LogData(utf16("APP").c_str(), counting, 2);
    EXPECT_EQ(last_line(), "APP 01 02 ");
    zelmic::trace::log("BT<", counting, 1);
    EXPECT_EQ(last_line(), "BT< 01 ");
    zelmicspi_char16 buffer[4];
    EXPECT_EQ(ZELMICSPI_GetLogLine(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::basic_string<zelmicspi_char16>(buffer), utf16("BT<"));
}

} // namespace
