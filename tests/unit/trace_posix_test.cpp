// The trace file on POSIX: where it goes and who may read it (what others
// plant in its place: trace_planted_test.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "trace_capture.h"
#include "zelmicspi.h"

using testsupport::TraceCapture;
using testsupport::utf16;

namespace {

TEST(TraceFile, IsPrivateToItsOwner)
{
    TraceCapture trace;
    LogData(utf16("line").c_str(), nullptr, 0);
    struct stat info {};
    ASSERT_EQ(stat(trace.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(TraceFile, TrailingSeparatorsOfTmpdirAreFolded)
{
    TraceCapture trace;
    setenv("TMPDIR", (trace.directory() + "//").c_str(), 1);
    ZELMICSPI_StartLogging();
    LogData(utf16("here").c_str(), nullptr, 0);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"here "});
}

// A POSIX directory name is bytes and is used as it is: one that is not
// UTF-8 (a Latin-1 letter) or that would spell another path if decoded
// leniently (an overlong '/') holds the file, never some decoding of it.
TEST(TraceFile, DirectoryNameBytesAreKeptExactly)
{
    struct Case {
        const char *name;
        std::string directory;
        std::string decoded;
    };
    const Case cases[] = {
        {"latin1", "caf\xE9", "caf\xEF\xBF\xBD"},
        {"overlong", "x\xC0\xAFy", "x/y"},
    };
    TraceCapture trace;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exact = trace.directory() + "/" + c.directory;
        const std::string decoded = trace.directory() + "/" + c.decoded;
        ASSERT_TRUE(std::filesystem::create_directory(exact));
        std::filesystem::create_directories(decoded);

        trace.start_in(exact);
        LogData(utf16(c.name).c_str(), nullptr, 0);

        std::ifstream in(exact + "/zelmicLog.txt", std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, std::string(c.name) + " \r\n");
        EXPECT_NE(access((decoded + "/zelmicLog.txt").c_str(), F_OK), 0);
    }
}

} // namespace
