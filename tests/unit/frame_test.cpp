// Process state: out of memory inside the exchange, and load and unload.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "allocation_failure.h"
#include "scripted_transport.h"
#include "trace_capture.h"
#include "zelmicspi.h"

using scripted::Bytes;
using testsupport::AllocationFailure;
using testsupport::TraceCapture;

namespace {

TEST(OutOfMemory, SurplusAreaAbandonsTheExchange)
{
    scripted::reset();
    TraceCapture trace;
    scripted::queue_usb(scripted::usb_frame(Bytes(12, 0x33)));
    const Bytes request = {0x01};
    uint8_t reply[4];
    uint32_t received = 0;
    const std::size_t reads_before = scripted::usb_reads();
    int32_t result = 0;
    {
        AllocationFailure fail(1);
        result = ZELMICSPI_TransceiveData(3, request.data(), 1, reply, sizeof reply, &received);
        EXPECT_EQ(fail.sizes(), std::vector<std::size_t>{8}) << "the surplus area is sized by the header";
    }
    EXPECT_EQ(result, ZELMICSPI_ERR_LENGTH);
    EXPECT_EQ(received, 4u) << "the reply had been delivered before the surplus";
    EXPECT_EQ(scripted::usb_reads() - reads_before, 3u) << "no surplus read after the failed allocation";
    EXPECT_EQ(trace.lines().back(), "<<< 33 33 33 33 ") << "nothing traced after the failed allocation";
}

TEST(OutOfMemory, SerialCopyAbandonsTheExchange)
{
    scripted::reset();
    TraceCapture trace;
    const Bytes request = {0x4F, 1, 2, 3, 4, 5, 6, 0x06, 0x25};
    uint8_t reply[8];
    uint32_t received = 0;
    AllocationFailure fail(1);
    EXPECT_EQ(ZELMICSPI_TransceiveData(0x10000000, request.data(), 9, reply, 8, &received), ZELMICSPI_ERR_LENGTH);
    EXPECT_TRUE(scripted::serial_calls().empty());
    EXPECT_TRUE(trace.lines().empty());
}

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

} // namespace
