// Messages: each "%u" replaced by its argument in unsigned decimal, the text
// cut at 127 characters, then the line's space.
#include <gtest/gtest.h>

#include <string>

#include "trace/trace.h"
#include "trace_capture.h"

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
