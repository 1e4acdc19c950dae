// The exchange lock serves its waiters in arrival order. Shown by the order
// of service, never by timing: each waiter is started only once the one
// before it is seen queued, so arrival order is known, and the thread that
// releases asks again at once, which an unfair lock would let it win every
// time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

using zelmic::platform::FairMutex;
using zelmic::platform::FairMutexGuard;

// Wait (bounded) until count threads are queued for lock.
bool queued(FairMutex &lock, std::size_t count)
{
    for (int ms = 0; ms < 10000; ++ms) {
        if (lock.waiters() == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class FairLock : public testing::Test {
protected:
    void SetUp() override { lock.init(); }
    void TearDown() override { lock.destroy(); }

    void served(int who)
    {
        std::lock_guard<std::mutex> guard(order_mutex);
        order.push_back(who);
    }

    FairMutex lock;
    std::mutex order_mutex;
    std::vector<int> order;
};

// The releaser asks again at once, three times. The waiters are served in
// arrival order. The releaser may take over an offer not yet taken up, but
// only once per waiter, and once passed that waiter is next: an unfair lock
// would give the releaser its three turns in a row.
TEST_F(FairLock, ServesWaitersInArrivalOrderAndLetsAReleaserPassEachAtMostOnce)
{
    constexpr int kWaiters = 6;
    constexpr int kMe = -1;
    std::vector<std::thread> waiters;
    lock.lock();
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([this, i] {
            FairMutexGuard guard(lock);
            served(i);
        });
        ASSERT_TRUE(queued(lock, static_cast<std::size_t>(i) + 1));
    }
    for (int turn = 0; turn < 3; ++turn) {
        lock.unlock();
        lock.lock(); // straight back
        served(kMe);
    }
    lock.unlock();
    for (auto &t : waiters)
        t.join();

    // Each waiter is passed once at most: before all have been served, the
    // releaser never has two turns in a row.
    std::vector<int> theirs;
    int run = 0;
    for (int who : order) {
        if (who != kMe) {
            theirs.push_back(who);
            run = 0;
        } else if (theirs.size() < kWaiters) {
            EXPECT_LE(++run, 1) << "a waiter was passed twice";
        }
    }
    EXPECT_EQ(theirs, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(FairLock, IsReentrantAndPassesOnOnlyAtTheOutermostRelease)
{
    std::atomic<bool> got{false};
    lock.lock();
    lock.lock(); // the owner again: no wait
    std::thread other([this, &got] {
        FairMutexGuard guard(lock);
        got.store(true);
    });
    ASSERT_TRUE(queued(lock, 1));
    lock.unlock();
    // Still held once: the waiter stays queued.
    EXPECT_EQ(lock.waiters(), 1u);
    EXPECT_FALSE(got.load());
    lock.lock(); // a nested take by the owner still passes the queue
    lock.unlock();
    EXPECT_FALSE(got.load());
    lock.unlock();
    other.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(lock.waiters(), 0u);
}

} // namespace
