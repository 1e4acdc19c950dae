// How the exchange lock's waiters sleep and are woken, seen through a model
// of the system's primitives: a word-keyed sleep that counts every sleep and
// every wake, and one whose sleeps all end at once (as spurious wake-ups
// may). Shown by counts and the order of service, never by timing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fair_lock.h"

namespace {

// A futex in miniature: wake(word) ends the sleep of one thread asleep on
// that word, the one that went to sleep first, and of nobody else.
struct Sleeps {
    struct Sleeper {
        const void *word;
        bool woken = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::list<Sleeper> asleep;
    int sleeps = 0;
    int wakes = 0;
    int wakes_of_nobody = 0;
};

Sleeps &sleeps()
{
    static Sleeps instance;
    return instance;
}

template <bool every_sleep_ends_at_once>
struct ModelNative {
    struct Guard {
        std::mutex mutex;
        void init() noexcept {}
        void destroy() noexcept {}
        void lock() noexcept { mutex.lock(); }
        void unlock() noexcept { mutex.unlock(); }
    };
    static void wait(std::atomic<std::uint32_t> *word, std::uint32_t value) noexcept
    {
        Sleeps &s = sleeps();
        std::unique_lock<std::mutex> lock(s.mutex);
        ++s.sleeps;
        if (every_sleep_ends_at_once || word->load() != value)
            return;
        auto me = s.asleep.insert(s.asleep.end(), Sleeps::Sleeper{word});
        s.changed.notify_all();
        s.changed.wait(lock, [&] { return me->woken; });
        s.asleep.erase(me);
    }
    static void wake(std::atomic<std::uint32_t> *word) noexcept
    {
        Sleeps &s = sleeps();
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.wakes;
        for (Sleeps::Sleeper &sleeper : s.asleep) {
            if (sleeper.word == word && !sleeper.woken) {
                sleeper.woken = true;
                s.changed.notify_all();
                return;
            }
        }
        ++s.wakes_of_nobody;
    }
    // A thread's identity: the address of a thread-local of its own.
    using Thread = std::uintptr_t;
    static constexpr Thread none = 0;
    static Thread self() noexcept
    {
        thread_local char tag;
        return reinterpret_cast<std::uintptr_t>(&tag);
    }
};

template <typename Native>
class ModelLock : public testing::Test {
protected:
    using Lock = zelmic::platform::detail::FairLockRecord<Native>;

    void SetUp() override
    {
        Sleeps &s = sleeps();
        std::lock_guard<std::mutex> guard(s.mutex);
        s.sleeps = s.wakes = s.wakes_of_nobody = 0;
        lock.init();
    }
    void TearDown() override { lock.destroy(); }

    // Wait (bounded) until count threads are queued, and, in the model that
    // sleeps, asleep.
    bool queued_and_asleep(std::size_t count, bool asleep)
    {
        for (int ms = 0; ms < 10000; ++ms) {
            if (lock.waiters() == count) {
                Sleeps &s = sleeps();
                std::lock_guard<std::mutex> guard(s.mutex);
                if (!asleep || s.asleep.size() == count)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Waiters queue one after the other while this thread holds the lock;
    // then it lets go, asking again at once `again` times. Returns the order
    // of service, this thread as -1.
    std::vector<int> serve(int waiters, int again, bool asleep)
    {
        std::vector<int> order;
        std::mutex order_mutex;
        const auto served = [&](int who) {
            std::lock_guard<std::mutex> guard(order_mutex);
            order.push_back(who);
        };
        std::vector<std::thread> threads;
        lock.lock();
        for (int i = 0; i < waiters; ++i) {
            threads.emplace_back([this, i, &served] {
                lock.lock();
                served(i);
                lock.unlock();
            });
            EXPECT_TRUE(queued_and_asleep(static_cast<std::size_t>(i) + 1, asleep));
        }
        for (int turn = 0; turn < again; ++turn) {
            lock.unlock();
            lock.lock();
            served(-1);
        }
        lock.unlock();
        for (auto &t : threads)
            t.join();
        return order;
    }

    Lock lock;
};

using SleepingLock = ModelLock<ModelNative<false>>;
using RestlessLock = ModelLock<ModelNative<true>>;

// Each waiter goes to sleep once and is woken once, when it is offered the
// lock: a release wakes the waiter it offers the lock to and nobody else, so
// no waiter is up watching while the lock is in other hands.
TEST_F(SleepingLock, ReleaseWakesOnlyTheWaiterItOffersTheLockTo)
{
    constexpr int kWaiters = 4;
    const std::vector<int> order = serve(kWaiters, 0, true);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    Sleeps &s = sleeps();
    std::lock_guard<std::mutex> guard(s.mutex);
    EXPECT_EQ(s.sleeps, kWaiters);
    EXPECT_EQ(s.wakes, kWaiters);
    EXPECT_EQ(s.wakes_of_nobody, 0);
}

// A releaser that asks again at once takes over an offer its waiter has not
// taken up yet (once per waiter); the waiter, woken for nothing, sleeps
// again and is offered the next release. Still one wake a release at most,
// and the arrival order.
TEST_F(SleepingLock, WaiterPassedOverSleepsAgainAndIsServedNext)
{
    constexpr int kWaiters = 3;
    constexpr int kAgain = 3;
    const std::vector<int> order = serve(kWaiters, kAgain, true);
    std::vector<int> theirs;
    for (int who : order) {
        if (who >= 0)
            theirs.push_back(who);
    }
    EXPECT_EQ(theirs, (std::vector<int>{0, 1, 2}));
    Sleeps &s = sleeps();
    std::lock_guard<std::mutex> guard(s.mutex);
    // Every release but the last of all, which finds nobody queued.
    EXPECT_LE(s.wakes, kAgain + 1 + kWaiters - 1);
}

// Sleeps that end at once, as a spurious wake-up or a late wake meant for
// an earlier record at the same address would: waiters still take the lock
// only when offered it, in arrival order, passed at most once each.
TEST_F(RestlessLock, SpuriousWakeUpsChangeNeitherOrderNorPassing)
{
    constexpr int kWaiters = 5;
    const std::vector<int> order = serve(kWaiters, 3, false);
    std::vector<int> theirs;
    int run = 0;
    for (int who : order) {
        if (who >= 0) {
            theirs.push_back(who);
            run = 0;
        } else if (theirs.size() < kWaiters) {
            EXPECT_LE(++run, 1) << "a waiter was passed twice";
        }
    }
    EXPECT_EQ(theirs, (std::vector<int>{0, 1, 2, 3, 4}));
}

} // namespace
