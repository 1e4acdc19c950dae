// The trace file needs no memory: its path is made once, in fixed storage,
// when logging starts. With every allocation refused, starting the file and
// writing lines to it still work, and nothing lands anywhere else (an empty
// path once named a file in the working directory).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "heap_refusal.h"
#include "trace_capture.h"
#include "zelmicspi.h"

using testsupport::HeapRefusal;
using testsupport::TraceCapture;
using testsupport::utf16;

namespace {

namespace fs = std::filesystem;

TEST(TraceMemory, TheTraceFileWorksWithEveryAllocationRefused)
{
    TraceCapture trace;
    const fs::path work = fs::path(trace.directory()) / "work";
    fs::create_directory(work);
    const fs::path saved = fs::current_path();
    fs::current_path(work);
    const auto prefix = utf16("line");
    const std::uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    std::size_t attempts = 0;
    std::int32_t started = -1;
    {
        HeapRefusal refusal;
        started = ZELMICSPI_StartLogging();
        LogData(prefix.c_str(), bytes, sizeof bytes);
        attempts = refusal.attempts();
    }
    fs::current_path(saved);

    EXPECT_EQ(started, 0);
    EXPECT_EQ(attempts, 0u);
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"line 01 02 03 04 05 06 07 08 09 0A ", "line 0B 0C "}));
    EXPECT_FALSE(fs::exists(work / "zelmicLog.txt"));
}

} // namespace
