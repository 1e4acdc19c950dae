// Trace lines, the last-line buffer and the trace file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "scripted_transport.h"
#include "trace_capture.h"
#include "zelmicspi.h"

using testsupport::last_line;
using testsupport::TraceCapture;
using testsupport::utf16;

namespace {

// Counts up from 1, so a byte that is lost, doubled or moved shows in the expected line. The cases
// here go to 25, printed as 19; past 255 the values would wrap to 0.
std::vector<std::uint8_t> counting_bytes(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    return bytes;
}

struct LogCase {
    const char *name;
    // Tells a null prefix from an empty one. An empty prefix still brings its separating space:
    // bytes 01 02 give " 01 02 " with it and would give "01 02 " without.
    bool has_prefix;
    std::string prefix;
    std::vector<std::uint8_t> data;
    // Holds at least one entry even when nothing is logged, because the tests call back() on it.
    std::vector<std::string> lines;
};

void PrintTo(const LogCase &c, std::ostream *os) { *os << c.name; }

class LogDataLines : public testing::TestWithParam<LogCase> {};

TEST_P(LogDataLines, EmitsTheExpectedLines)
{
    TraceCapture trace;
    const LogCase &c = GetParam();
    const auto prefix = utf16(c.prefix);
    // Empty data goes in as a null pointer with length 0, so the cases without bytes also cover a
    // null data argument.
    LogData(c.has_prefix ? prefix.c_str() : nullptr, c.data.empty() ? nullptr : c.data.data(),
            static_cast<uint32_t>(c.data.size()));
    EXPECT_EQ(trace.lines(), c.lines);
    EXPECT_EQ(last_line(), c.lines.back());
}

// With the file off only the last line can be seen, and it is the same.
TEST_P(LogDataLines, LeaveTheSameLastLineWithTheFileOff)
{
    const LogCase &c = GetParam();
    const auto prefix = utf16(c.prefix);
    LogData(c.has_prefix ? prefix.c_str() : nullptr, c.data.empty() ? nullptr : c.data.data(),
            static_cast<uint32_t>(c.data.size()));
    EXPECT_EQ(last_line(), c.lines.back());
}

// A line takes ten bytes and each further line repeats the prefix: 25 bytes make lines of 10, 10
// and 5. Twenty bytes end exactly on a full line, and no third line holding only the prefix may
// follow.
INSTANTIATE_TEST_SUITE_P(
    Trace, LogDataLines,
    testing::Values(
        LogCase{"PrefixWithoutData", true, "X", {}, {"X "}},
        LogCase{"BytesWithoutPrefix", false, "", {0x01, 0xAB, 0xFF}, {"01 AB FF "}},
        LogCase{"NothingAtAll", false, "", {}, {""}},
        LogCase{"EmptyPrefixIsAPrefix", true, "", {0x01, 0x02}, {" 01 02 "}},
        LogCase{"TenBytesOneLine", true, "P", counting_bytes(10), {"P 01 02 03 04 05 06 07 08 09 0A "}},
        LogCase{"ElevenBytesTwoLines", true, "P", counting_bytes(11),
                {"P 01 02 03 04 05 06 07 08 09 0A ", "P 0B "}},
        LogCase{"TwentyFiveBytesThreeLines", true, ">>>", counting_bytes(25),
                {">>> 01 02 03 04 05 06 07 08 09 0A ", ">>> 0B 0C 0D 0E 0F 10 11 12 13 14 ",
                 ">>> 15 16 17 18 19 "}},
        LogCase{"TwentyBytesEndOnAFullLine", true, "<<<", counting_bytes(20),
                {"<<< 01 02 03 04 05 06 07 08 09 0A ", "<<< 0B 0C 0D 0E 0F 10 11 12 13 14 "}}),
    [](const testing::TestParamInfo<LogCase> &param) { return std::string(param.param.name); });

// A line holds at most 255 characters; a nearly full line takes what fits of
// a byte's piece, character by character, and the byte still counts toward
// the ten bytes of the line.
struct FillCase {
    std::size_t prefix_length;
    std::size_t bytes;
    std::vector<std::string> tails; // what follows the prefix on each line
};

void PrintTo(const FillCase &c, std::ostream *os) { *os << "prefix " << c.prefix_length << ", " << c.bytes << " bytes"; }

class FullLines : public testing::TestWithParam<FillCase> {};

TEST_P(FullLines, CutCharacterByCharacter)
{
    TraceCapture trace;
    const FillCase &c = GetParam();
    const std::string prefix(c.prefix_length, 'p');
    // The two digits of 0xAB differ, so a line cut in the middle of a byte shows which digit was
    // kept.
    const auto data = std::vector<std::uint8_t>(c.bytes, 0xAB);
    LogData(utf16(prefix).c_str(), data.data(), static_cast<uint32_t>(data.size()));
    std::vector<std::string> expected;
    // Applies the 255-character limit to the expectation as well: a prefix of 300 gives 255
    // letters and nothing else, while 252 plus " AB" is exactly 255, leaving no room for the space
    // after the digits.
    for (const std::string &tail : c.tails)
        expected.push_back((prefix + tail).substr(0, 255));
    EXPECT_EQ(trace.lines(), expected);
    EXPECT_EQ(last_line(), expected.back());
}

TEST_P(FullLines, LeaveTheSameLastLineWithTheFileOff)
{
    const FillCase &c = GetParam();
    const std::string prefix(c.prefix_length, 'p');
    const auto data = std::vector<std::uint8_t>(c.bytes, 0xAB);
    LogData(utf16(prefix).c_str(), data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(last_line(), (prefix + c.tails.back()).substr(0, 255));
}

INSTANTIATE_TEST_SUITE_P(Trace, FullLines,
                         testing::Values(FillCase{252, 1, {" AB"}},   // 253 in the line: digits, no space
                                         FillCase{253, 1, {" A"}},    // 254: first digit only
                                         FillCase{254, 1, {" "}},     // 255: nothing more
                                         FillCase{255, 2, {""}},      // the prefix fills the line
                                         FillCase{300, 0, {""}},      // a longer prefix is cut
                                         FillCase{254, 11, {" ", " "}} // full lines still count ten bytes
                                         ));

// The size argument counts bytes, while the buffer holds two-byte code units. No TraceCapture is
// needed, since the last line is kept without a file.
TEST(Trace, LogLineCopyIsBoundedByTheCallersBytes)
{
    LogData(utf16("ABCDEFGH").c_str(), nullptr, 0);

    zelmicspi_char16 buffer[8];
    // The filler makes each unit the call writes, or wrongly writes past its bound, visible.
    std::fill(std::begin(buffer), std::end(buffer), zelmicspi_char16('#'));
    EXPECT_EQ(ZELMICSPI_GetLogLine(buffer, 1), 0);
    EXPECT_EQ(buffer[0], zelmicspi_char16('#')) << "below two bytes nothing is written";
    EXPECT_EQ(ZELMICSPI_GetLogLine(buffer, 0), 0);
    EXPECT_EQ(buffer[0], zelmicspi_char16('#'));

    EXPECT_EQ(ZELMICSPI_GetLogLine(buffer, 11), 0); // 5 code units: 4 characters and a terminator
    // This string stops at the first zero unit, so equality also proves that the terminator stands
    // at index 4. The odd eleventh byte holds no whole unit, and buffer[5] must keep its filler.
    EXPECT_EQ(std::basic_string<zelmicspi_char16>(buffer), utf16("ABCD"));
    EXPECT_EQ(buffer[5], zelmicspi_char16('#'));
}

TEST(Trace, StartLoggingStartsTheFileAfresh)
{
    TraceCapture trace;
    LogData(utf16("first").c_str(), nullptr, 0);
    LogData(utf16("second").c_str(), nullptr, 0);
    EXPECT_EQ(trace.contents(), "first \r\nsecond \r\n");

    trace.restart();
    LogData(utf16("third").c_str(), nullptr, 0);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"third "});
}

namespace fs = std::filesystem;

// Nested directories, from path (made here) down to one whose path is
// length characters long.
std::string directory_of_length(std::string path, std::size_t length)
{
    fs::create_directory(path);
    const char separator = static_cast<char>(fs::path::preferred_separator);
    // The wanted length must not be below that of path, or this unsigned subtraction wraps around.
    const std::size_t extra = length - path.size();
    const std::size_t parts = (extra + 100) / 101; // pieces of a separator and at most 100 characters
    for (std::size_t i = 0; i < parts; ++i) {
        // Spreads the characters evenly, the first pieces taking the remainder: 205 extra
        // characters make three pieces of 69, 68 and 68. Filling each piece to 101 in turn could
        // leave a last piece of 1, a separator with no name after it.
        const std::size_t piece = extra / parts + (i < extra % parts ? 1 : 0);
        path += separator;
        path.append(piece - 1, 'd');
        fs::create_directory(path);
    }
    return path;
}

// Binary mode keeps the \r\n endings as they are in the file. A file that cannot be opened reads
// as an empty string.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path holds 255 characters: a directory that leaves exactly room for a
// separator and "zelmicLog.txt" gets the file; one character more gets none,
// for the path cut at its capacity would name another file, which must be
// neither deleted nor written.
TEST(Trace, DirectoryTooLongForThePathGetsNoFile)
{
    TraceCapture trace;
    // The separator and the name take 14 characters, which leaves 241 for the directory. With 242
    // the full path would need 256.
    const std::size_t room = 255 - std::string("/zelmicLog.txt").size();
    const std::string fits = directory_of_length(trace.directory() + "/a", room);
    const std::string too_long = directory_of_length(trace.directory() + "/b", room + 1);
    // What the path would be if cut at 255: 242 for the directory, 1 for the separator and 12 for
    // the shortened name. The file must exist before the start in too_long, so that a wrong delete
    // would show.
    const std::string cut = (fs::path(too_long) / "zelmicLog.tx").string();
    { std::ofstream(cut, std::ios::binary) << "precious"; }

    trace.start_in(fits);
    LogData(utf16("kept").c_str(), nullptr, 0);
    trace.start_in(too_long);
    LogData(utf16("lost").c_str(), nullptr, 0);

    // Also shows that "lost" did not go to the file of the previous start.
    EXPECT_EQ(read_file((fs::path(fits) / "zelmicLog.txt").string()), "kept \r\n");
    EXPECT_EQ(read_file(cut), "precious");
    EXPECT_FALSE(fs::exists(fs::path(too_long) / "zelmicLog.txt"));
    EXPECT_EQ(last_line(), "lost ");
}

TEST(Trace, NonAsciiBecomesQuestionMarksInTheFile)
{
    TraceCapture trace;
    // A surrogate pair counts as one character: 0xD83D 0xDE00 becomes a single question mark, as
    // does 0x00E9 alone.
    const zelmicspi_char16 prefix[] = {u'a', 0x00E9, u'b', 0xD83D, 0xDE00, u'c', 0};
    LogData(prefix, nullptr, 0);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"a?b?c "});
}

TEST(Trace, ConcurrentLinesNeverInterleave)
{
    TraceCapture trace;
    constexpr int threads = 4, lines_each = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value, because the loop changes it while the threads run.
        workers.emplace_back([t] {
            const auto prefix = utf16(std::string(40, static_cast<char>('A' + t)));
            // Ten bytes fill exactly one line, so each call adds one line and the total must be 4
            // * 200 = 800.
            const std::vector<std::uint8_t> data(10, static_cast<std::uint8_t>(t));
            for (int i = 0; i < lines_each; ++i)
                LogData(prefix.c_str(), data.data(), static_cast<uint32_t>(data.size()));
        });
    }
    for (auto &w : workers)
        w.join();
    const auto lines = trace.lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * lines_each));
    // The order of lines between threads is open, so each line is judged by itself. Its first
    // letter tells which thread wrote it: a line starting with B must be 40 times B, a space and
    // ten times "01 ".
    for (const std::string &line : lines) {
        const char letter = line[0];
        const int t = letter - 'A';
        std::string expected(40, letter);
        expected += ' ';
        // The fixed "0" in front is right only while thread numbers stay below ten.
        for (int i = 0; i < 10; ++i)
            expected += "0" + std::to_string(t) + " ";
        ASSERT_EQ(line, expected);
    }
}

TEST(Trace, CallbackIsStoredAndNeverCalled)
{
    int never = 0;
    // The pointer leads to an int, not to a function, so a call through it would run data as code.
    EXPECT_EQ(ZELMICSPI_SetLogCallback(&never), 0);
    LogData(utf16("x").c_str(), nullptr, 0);
    // Takes the address back before the local variable it points to goes away.
    EXPECT_EQ(ZELMICSPI_SetLogCallback(nullptr), 0);
}

} // namespace
