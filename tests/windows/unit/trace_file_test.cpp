// The trace file through the Win32 calls: GetTempPathW for its directory,
// DeleteFileW on every start, and an open, append and close per line.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "trace_capture.h"
#include "zelmicspi.h"

using testsupport::last_line;
using testsupport::TraceCapture;
using testsupport::utf16;

namespace {

// True when nobody else has the file open: a share mode of 0 is refused
// while any other handle to it exists.
bool nobody_holds(const std::string &path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

TEST(TraceFile, EachLineIsAppendedAndTheFileClosedAgain)
{
    TraceCapture trace; // TMP names the directory without a trailing separator
    LogData(utf16("first").c_str(), nullptr, 0);
    ASSERT_TRUE(nobody_holds(trace.path())) << "no handle may stay open between lines";
    const std::uint8_t bytes[] = {0x01, 0xAB};
    LogData(utf16("second").c_str(), bytes, sizeof bytes);
    EXPECT_TRUE(nobody_holds(trace.path()));
    EXPECT_EQ(trace.contents(), "first \r\nsecond 01 AB \r\n");

    trace.restart();
    EXPECT_EQ(GetFileAttributesA(trace.path().c_str()), INVALID_FILE_ATTRIBUTES)
        << "a new start deletes the old file";
    LogData(utf16("third").c_str(), nullptr, 0);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"third "});
}

TEST(TraceFile, MissingDirectoryLosesOnlyTheFile)
{
    TraceCapture trace;
    const std::string missing = trace.directory() + "\\not-there";
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", missing.c_str()));
    EXPECT_EQ(ZELMICSPI_StartLogging(), 0);
    LogData(utf16("lost").c_str(), nullptr, 0);
    EXPECT_EQ(last_line(), "lost ");
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing is created on the way";

    trace.restart();
    LogData(utf16("found").c_str(), nullptr, 0);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"found "});
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A hard link in the trace file's place would send the trace into the file
// it names: nothing is appended to it, and a new start has a file of its own.
TEST(TraceFile, HardLinkInItsPlaceGetsNothing)
{
    TraceCapture trace;
    const std::string victim = trace.directory() + "\\victim";
    { std::ofstream(victim, std::ios::binary) << "precious"; }
    ASSERT_TRUE(CreateHardLinkA(trace.path().c_str(), victim.c_str(), nullptr));

    LogData(utf16("line").c_str(), nullptr, 0);
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_EQ(last_line(), "line ");

    trace.restart();
    LogData(utf16("back").c_str(), nullptr, 0);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"back "});
    EXPECT_EQ(read_file(victim), "precious");
}

} // namespace
