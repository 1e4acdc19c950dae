// Load and unload of the shared library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "forked_child.h"
#include "trace_capture.h"
#include "zelmicspi.h"

using testsupport::TraceCapture;

namespace {

// Unloading and reloading the library starts its state afresh: the trace is
// off again and the last line empty.
TEST(Lifecycle, ReloadStartsAfresh)
{
    TraceCapture trace;
    using GetLogLine = int32_t (*)(zelmicspi_char16 *, uint32_t);
    using StartLogging = int32_t (*)();
    using Log = void (*)(const zelmicspi_char16 *, const uint8_t *, uint32_t);

    for (int round = 0; round < 2; ++round) {
        void *library = dlopen(ZELMICSPI_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto get_line = reinterpret_cast<GetLogLine>(dlsym(library, "ZELMICSPI_GetLogLine"));
        auto start = reinterpret_cast<StartLogging>(dlsym(library, "ZELMICSPI_StartLogging"));
        auto log = reinterpret_cast<Log>(dlsym(library, "_Z7LogDataPKDsPKhj"));
        ASSERT_TRUE(get_line && start && log);

        zelmicspi_char16 line[64] = {u'#', 0};
        get_line(line, sizeof line);
        EXPECT_EQ(line[0], 0) << "the last line starts empty, round " << round;

        trace.restart(); // our own copy deletes the file
        log(testsupport::utf16("before").c_str(), nullptr, 0);
        EXPECT_TRUE(trace.lines().empty()) << "the loaded copy's trace file is off until started";
        start();
        log(testsupport::utf16("logged").c_str(), nullptr, 0);
        EXPECT_EQ(trace.lines(), std::vector<std::string>{"logged "});
        get_line(line, sizeof line);
        EXPECT_EQ(line[0], u'l');
        ASSERT_EQ(dlclose(library), 0);
    }
}

// The library and its transports register fork handlers as they load; once
// unloaded, a fork must not call into where their code was.
TEST(Lifecycle, ForkAfterUnloadCallsNoneOfItsHandlers)
{
    void *library = dlopen(ZELMICSPI_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_EQ(dlclose(library), 0);
    const testsupport::ChildEnd end = testsupport::run_forked([] { return 0; }, std::chrono::seconds(2));
    EXPECT_TRUE(end.succeeded()) << end.describe();
}

} // namespace
