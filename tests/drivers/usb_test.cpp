#include "quenvoUSB.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "pty.h"

namespace {

using namespace quenvo_test;

class UsbTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QUENVOUSB_Open(pty.path(), 0, &handle), QUENVO_OK); }
    void TearDown() override { QUENVOUSB_Close(handle); }

    // Read wanted bytes: the result code, and what arrived.
    int32_t read(uint32_t wanted, Bytes &got)
    {
        got.assign(wanted, 0);
        uint32_t count = 0xDEADu;
        const int32_t result = QUENVOUSB_Read(handle, got.data(), wanted, &count);
        got.resize(count <= wanted ? count : 0);
        return result;
    }

    Pty pty;
    uint32_t handle = 0;
};

TEST_F(UsbTest, WritesReachTheDeviceWhole)
{
    const Bytes header = {0x22, 3, 0, 0, 0};
    const Bytes data = {'a', 'b', 'c'};
    ASSERT_EQ(QUENVOUSB_Write(handle, header.data(), 5), QUENVO_OK);
    // The library makes an empty data write for an empty request.
    ASSERT_EQ(QUENVOUSB_Write(handle, nullptr, 0), QUENVO_OK);
    ASSERT_EQ(QUENVOUSB_Write(handle, data.data(), 3), QUENVO_OK);
    EXPECT_EQ(pty.receive(8), concat(header, data));
}

TEST_F(UsbTest, ServesSmallReadsFromWhatOneTripFetched)
{
    const Bytes reply = concat({0x22, 4, 0, 0, 0}, {'d', 'a', 't', 'a'});
    pty.send(reply);
    pty.await_delivery();

    Bytes got;
    ASSERT_EQ(read(1, got), QUENVO_OK);
    EXPECT_EQ(got, Bytes{0x22});
    // The device is gone now; the rest of the reply was already fetched
    // with the first byte, so it is still delivered.
    pty.hang_up();
    ASSERT_EQ(read(4, got), QUENVO_OK);
    EXPECT_EQ(got, (Bytes{4, 0, 0, 0}));
    ASSERT_EQ(read(4, got), QUENVO_OK);
    EXPECT_EQ(got, (Bytes{'d', 'a', 't', 'a'}));
    // Only once the buffer is empty does the hang-up show.
    EXPECT_EQ(read(1, got), QUENVO_ERR_IO);
}

TEST_F(UsbTest, KeepsTheByteOrderAcrossBufferedAndDirectReads)
{
    Bytes pattern(20000);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + i / 251);
    // The pty holds only a few KiB, so the device keeps sending while the
    // transport reads.
    std::thread device([&] { pty.send(pattern); });
    ASSERT_EQ(QUENVOUSB_SetTimeout(handle, patience_ms), QUENVO_OK);

    Bytes all, got;
    for (uint32_t piece : {1u, 4u, 5000u, 3u, 4096u, 4095u, 1u, 6000u}) {
        ASSERT_EQ(read(piece, got), QUENVO_OK);
        ASSERT_EQ(got.size(), piece);
        all = concat(all, got);
    }
    ASSERT_EQ(read(static_cast<uint32_t>(pattern.size() - all.size()), got), QUENVO_OK);
    all = concat(all, got);
    device.join();
    EXPECT_EQ(all, pattern);
}

TEST_F(UsbTest, ATimedOutReadReturnsTheShortCount)
{
    ASSERT_EQ(QUENVOUSB_SetTimeout(handle, 200), QUENVO_OK);
    pty.send({1, 2, 3});
    pty.await_delivery();
    const auto start = Clock::now();
    Bytes got;
    ASSERT_EQ(read(10, got), QUENVO_OK);
    EXPECT_GE(ms_since(start), 200);
    EXPECT_EQ(got, (Bytes{1, 2, 3}));

    // Time-out 0 is a poll: it returns at once with what is there.
    ASSERT_EQ(QUENVOUSB_SetTimeout(handle, 0), QUENVO_OK);
    ASSERT_EQ(read(1, got), QUENVO_OK);
    EXPECT_TRUE(got.empty());
    pty.send({9});
    pty.await_delivery();
    ASSERT_EQ(read(2, got), QUENVO_OK);
    EXPECT_EQ(got, Bytes{9});
}

TEST_F(UsbTest, TheTimeOutCountsFromTheCallNotFromTheLastByte)
{
    // A device that trickles a byte every 50 ms for a second: a time-out
    // restarted by each byte would wait for all of them.
    constexpr int trickle = 20;
    std::atomic<bool> stop{false};
    std::thread device([&] {
        for (int i = 0; i < trickle && !stop; ++i) {
            pty.send({static_cast<uint8_t>(i)});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    ASSERT_EQ(QUENVOUSB_SetTimeout(handle, 300), QUENVO_OK);
    Bytes got;
    const int32_t result = read(trickle, got);
    stop = true;
    device.join();
    ASSERT_EQ(result, QUENVO_OK);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), static_cast<std::size_t>(trickle));
}

TEST_F(UsbTest, WaitingOutATimeOutCostsNoCpu)
{
    ASSERT_EQ(QUENVOUSB_SetTimeout(handle, 300), QUENVO_OK);
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    Bytes got;
    ASSERT_EQ(read(1, got), QUENVO_OK);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const double cpu_ms = static_cast<double>(after.tv_sec - before.tv_sec) * 1e3 +
                          static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_TRUE(got.empty());
    // A spinning wait would burn close to the full 300 ms.
    EXPECT_LT(cpu_ms, 50.0);
}

TEST_F(UsbTest, AVanishedDeviceIsAnIoError)
{
    Bytes got;
    std::thread device([&] {
        pty.receive(1); // the reader is about to wait
        pty.hang_up();
    });
    const uint8_t byte = 0;
    ASSERT_EQ(QUENVOUSB_Write(handle, &byte, 1), QUENVO_OK);
    EXPECT_EQ(read(1, got), QUENVO_ERR_IO);
    device.join();
    EXPECT_EQ(QUENVOUSB_Write(handle, &byte, 1), QUENVO_ERR_IO);
    // The handle stays open until closed, failing the same way.
    EXPECT_EQ(read(1, got), QUENVO_ERR_IO);
}

TEST_F(UsbTest, PurgeDiscardsTheReadAheadAndTheDevicesQueue)
{
    ASSERT_EQ(QUENVOUSB_SetTimeout(handle, 100), QUENVO_OK);
    pty.send({'o', 'l', 'd', '1'});
    pty.await_delivery();
    Bytes got;
    ASSERT_EQ(read(1, got), QUENVO_OK); // "ld1" now sits in the read-ahead
    pty.send({'o', 'l', 'd', '2'});
    pty.await_delivery(); // and "old2" in the device's queue

    ASSERT_EQ(QUENVOUSB_Purge(handle), QUENVO_OK);
    pty.send({'n', 'e', 'w'});
    ASSERT_EQ(read(3, got), QUENVO_OK);
    EXPECT_EQ(got, (Bytes{'n', 'e', 'w'}));
    ASSERT_EQ(read(1, got), QUENVO_OK);
    EXPECT_TRUE(got.empty());
}

// A Close from another thread while a read waits unlists the handle at once,
// but the port stays open under the read, which still gets its bytes; it is
// closed when the read returns, so the line can be opened again.
TEST_F(UsbTest, CloseDuringAReadKeepsThePortUntilTheReadReturns)
{
    ASSERT_EQ(QUENVOUSB_SetTimeout(handle, patience_ms), QUENVO_OK);
    pty.send({1, 2});
    pty.await_delivery();
    Bytes got;
    int32_t result = -1;
    std::thread reader([&] { result = read(4, got); });
    pty.await_taken(); // two of the four: the read waits for the rest

    EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
    uint8_t byte = 0;
    uint32_t count = 0;
    EXPECT_EQ(QUENVOUSB_Read(handle, &byte, 1, &count), QUENVO_ERR_HANDLE);
    EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_ERR_HANDLE);
    uint32_t again = 0;
    EXPECT_EQ(QUENVOUSB_Open(pty.path(), 0, &again), QUENVO_ERR_OPEN) << "the port went while in use";

    pty.send({3, 4});
    reader.join();
    EXPECT_EQ(result, QUENVO_OK);
    EXPECT_EQ(got, (Bytes{1, 2, 3, 4}));
    ASSERT_EQ(QUENVOUSB_Open(pty.path(), 0, &again), QUENVO_OK) << "the port outlived its last call";
    EXPECT_EQ(QUENVOUSB_Close(again), QUENVO_OK);
}

// Calls racing a Close and a reopen of their handle find the device or no
// handle, never a device on its way out (the sanitizer builds watch this).
TEST(UsbHandleTable, CallsRacingCloseAndReopenSeeTheDeviceOrNoHandle)
{
    Pty pty;
    uint32_t handle = 0;
    ASSERT_EQ(QUENVOUSB_Open(pty.path(), 0, &handle), QUENVO_OK);
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            while (!stop.load()) {
                for (const int32_t result : {QUENVOUSB_SetTimeout(handle, 100), QUENVOUSB_Purge(handle)}) {
                    if (result != QUENVO_OK && result != QUENVO_ERR_HANDLE)
                        unexpected.fetch_add(1);
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
        // The line is free once the last call on the old port has returned.
        uint32_t again = 0;
        const auto start = Clock::now();
        int32_t opened;
        while ((opened = QUENVOUSB_Open(pty.path(), 0, &again)) == QUENVO_ERR_OPEN && ms_since(start) < patience_ms)
            std::this_thread::yield();
        ASSERT_EQ(opened, QUENVO_OK);
        ASSERT_EQ(again, handle) << "the slot is free again once its device is gone";
    }
    stop.store(true);
    for (auto &caller : callers)
        caller.join();
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
}

// A late reply to an earlier user of the line must not become the answer to
// the next opener's first request.
TEST_F(UsbTest, OpenDiscardsWhatAnEarlierUserLeftOnTheLine)
{
    ASSERT_EQ(QUENVOUSB_Close(handle), QUENVO_OK);
    pty.send({'l', 'a', 't', 'e'});
    pty.await_delivery();
    ASSERT_EQ(QUENVOUSB_Open(pty.path(), 0, &handle), QUENVO_OK);
    ASSERT_EQ(QUENVOUSB_SetTimeout(handle, 100), QUENVO_OK);

    pty.send({'n', 'e', 'w'});
    Bytes got;
    ASSERT_EQ(read(3, got), QUENVO_OK);
    EXPECT_EQ(got, (Bytes{'n', 'e', 'w'}));
}

// A device that takes no byte fails the write once it has stalled for the
// handle's time-out, and never sooner than a second, however short the
// time-out an application polls its reads with.
TEST_F(UsbTest, AStalledWriteFailsAfterTheTimeOutAndNeverBeforeASecond)
{
    const Bytes flood(1 << 20, 0x55); // far more than the line buffers
    for (const auto &[timeout, stall] : {std::pair{100, 1000}, std::pair{1500, 1500}}) {
        SCOPED_TRACE(timeout);
        ASSERT_EQ(QUENVOUSB_SetTimeout(handle, static_cast<uint32_t>(timeout)), QUENVO_OK);
        const auto start = Clock::now();
        EXPECT_EQ(QUENVOUSB_Write(handle, flood.data(), static_cast<uint32_t>(flood.size())), QUENVO_ERR_IO);
        EXPECT_GE(ms_since(start), stall);
        EXPECT_LT(ms_since(start), stall + patience_ms);
        ASSERT_EQ(QUENVOUSB_Purge(handle), QUENVO_OK);
        pty.drain();
    }
}

TEST_F(UsbTest, RefusesBadHandlesAndArguments)
{
    uint8_t buffer[4] = {};
    uint32_t count = 0;
    uint32_t closed = 0;
    {
        Pty other;
        ASSERT_EQ(QUENVOUSB_Open(other.path(), 0, &closed), QUENVO_OK);
        ASSERT_EQ(QUENVOUSB_Close(closed), QUENVO_OK);
    }
    for (uint32_t bad : {closed, QUENVOUSB_MAX_HANDLE + 1, 0x10000000u | handle, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(QUENVOUSB_Write(bad, buffer, 1), QUENVO_ERR_HANDLE);
        EXPECT_EQ(QUENVOUSB_Read(bad, buffer, 1, &count), QUENVO_ERR_HANDLE);
        EXPECT_EQ(QUENVOUSB_Purge(bad), QUENVO_ERR_HANDLE);
        EXPECT_EQ(QUENVOUSB_SetTimeout(bad, 10), QUENVO_ERR_HANDLE);
        EXPECT_EQ(QUENVOUSB_Close(bad), QUENVO_ERR_HANDLE);
    }
    EXPECT_EQ(QUENVOUSB_Write(handle, nullptr, 1), QUENVO_ERR_ARGUMENT);
    EXPECT_EQ(QUENVOUSB_Read(handle, nullptr, 1, &count), QUENVO_ERR_ARGUMENT);
    EXPECT_EQ(QUENVOUSB_Read(handle, buffer, 1, nullptr), QUENVO_ERR_ARGUMENT);
    count = 7;
    EXPECT_EQ(QUENVOUSB_Read(handle, nullptr, 0, &count), QUENVO_OK);
    EXPECT_EQ(count, 0u);
}

} // namespace
