// fork() from a process whose other threads are inside the library: the
// child has only the forking thread, so a lock another thread held at the
// fork must not stay held for ever in the child.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "forked_child.h"
#include "looping_threads.h"
#include "quenvoUSB.h"
#include "simulator.h"
#include "trace_capture.h"
#include "zelmicspi.h"

namespace sim = zelmic::sim;

namespace {

constexpr int forks = 50;
constexpr std::chrono::milliseconds child_limit{2000};

// The child's exit codes, to tell where it went wrong.
constexpr int open_failed = 1;
constexpr int exchange_failed = 2;

uint32_t open_usb(const sim::Simulator &simulator)
{
    uint32_t handle = 0;
    if (QUENVOUSB_Open(simulator.device_path().c_str(), 0, &handle) != QUENVO_OK)
        throw std::runtime_error("open " + simulator.device_path() + " failed");
    return handle;
}

// One thread keeps the exchange lock for most of the time, in exchanges the
// instrument answers late; another writes trace lines to the trace file
// (its locks held for each append), and its exchanges trace too. Meanwhile
// the main thread forks, and each child makes an exchange on a line of its
// own, which goes through the exchange lock and the trace.
TEST(Fork, ChildExchangesWhileOtherThreadsHoldTheLibrarysLocks)
{
    testsupport::TraceCapture trace;
    sim::Options late;
    late.faults.delay_ms = 300;
    sim::Simulator busy_line(late);
    busy_line.start();
    sim::Simulator child_line(sim::Options{});
    child_line.start();
    const uint32_t busy = open_usb(busy_line);
    const auto prefix = testsupport::utf16("tracing");

    // Declared after what the threads use: they stop before it goes.
    struct Closing {
        uint32_t handle;
        ~Closing() { ZELMICSPI_Close(handle); }
    } closing{busy};
    testsupport::LoopingThreads threads;
    threads.start([busy] {
        uint16_t ident = 0;
        ZELMICSPI_GetIdent(busy, &ident);
    });
    threads.start([&prefix] {
        const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        LogData(prefix.c_str(), bytes, sizeof bytes);
    });
    // The forks start once the busy thread is through one late exchange and
    // into the next.
    ASSERT_TRUE(busy_line.wait_for_requests(1, std::chrono::seconds(5)));
    const uint16_t ident_expected = child_line.instrument().ident;
    const std::string child_path = child_line.device_path();

    for (int i = 0; i < forks; ++i) {
        const testsupport::ChildEnd end = testsupport::run_forked(
            [&] {
                uint32_t own = 0;
                if (QUENVOUSB_Open(child_path.c_str(), 0, &own) != QUENVO_OK)
                    return open_failed;
                uint16_t ident = 0;
                const int32_t result = ZELMICSPI_GetIdent(own, &ident);
                ZELMICSPI_Close(own);
                return result == ZELMICSPI_OK && ident == ident_expected ? 0 : exchange_failed;
            },
            child_limit);
        ASSERT_TRUE(end.succeeded()) << "fork " << i << ": " << end.describe();
    }
}

} // namespace
