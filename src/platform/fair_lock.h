// The fair exchange lock's algorithm, once for every system. Each system's
// mutex.cpp instantiates FairLockRecord with its own primitives (Native):
//   Native::Guard    a plain lock, init/destroy/lock/unlock, guarding the queue
//   Native::Signal   one waiter's wake-up: init/destroy, wait(Guard &) (which
//                    may return spuriously), notify()
//   Native::Thread   a thread's identity, an integer or pointer type that
//                    std::atomic takes; Native::self(), and Native::none,
//                    which is no thread's
//   Native::yield()  let another thread run
//
// Waiters queue in the order they arrive, and a release hands the lock to
// the first of them directly: the lock stays held throughout, so the thread
// that let go can't take it back, however soon it asks again. The first in
// line watches for its turn awake for a while before it sleeps, and is
// woken to watch again when it comes first, so that a hand-over does not
// wait for a sleeper to be scheduled; the others sleep. A lock nobody waits
// for is taken and let go with one atomic operation each, without the guard.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zelmic::platform::detail {

template <typename Native>
class FairLockRecord {
    using Thread = typename Native::Thread;

    // state: held, and whether anyone is queued (then it is never let go
    // without the guard, since the release must hand over).
    static constexpr std::uint32_t held = 1;
    static constexpr std::uint32_t queued = 2;
    // Long enough for an exchange or two on a fast line; a longer wait
    // (a time-out running out) is slept through.
    static constexpr std::chrono::microseconds spin_budget{200};

public:
    void init() noexcept
    {
        guard_.init();
        state_.store(0);
        owner_.store(Native::none);
        depth_ = 0;
        head_ = tail_ = nullptr;
        waiters_ = 0;
    }

    void destroy() noexcept { guard_.destroy(); }

    void lock() noexcept
    {
        const Thread me = Native::self();
        // Only this thread ever stores its own identity here, so a match is
        // never stale.
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        std::uint32_t expected = 0;
        if (!state_.compare_exchange_strong(expected, held, std::memory_order_acquire, std::memory_order_relaxed))
            wait_for_turn();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }

    void unlock() noexcept
    {
        if (--depth_ > 0)
            return;
        owner_.store(Native::none, std::memory_order_relaxed);
        std::uint32_t expected = held;
        if (state_.compare_exchange_strong(expected, 0, std::memory_order_release, std::memory_order_relaxed))
            return;
        hand_over();
    }

    std::size_t waiters() noexcept
    {
        guard_.lock();
        const std::size_t n = waiters_;
        guard_.unlock();
        return n;
    }

private:
    void wait_for_turn() noexcept
    {
        guard_.lock();
        // Mark the queue before joining it, so that the holder's release
        // comes here for the hand-over; if the lock went free meanwhile,
        // take it instead.
        std::uint32_t state = state_.load(std::memory_order_relaxed);
        for (;;) {
            if (state == 0) {
                if (state_.compare_exchange_weak(state, held, std::memory_order_acquire, std::memory_order_relaxed)) {
                    guard_.unlock();
                    return;
                }
            } else if (state_.compare_exchange_weak(state, state | queued, std::memory_order_relaxed,
                                                    std::memory_order_relaxed)) {
                break;
            }
        }
        Waiter waiter;
        waiter.signal.init();
        if (tail_ != nullptr)
            tail_->next = &waiter;
        else
            head_ = &waiter;
        tail_ = &waiter;
        ++waiters_;
        for (;;) {
            if (head_ == &waiter) {
                // Next in line: the lock comes with the next release, most
                // often within one exchange. Watching for it on the CPU
                // takes it over at once, where a thread asleep would first
                // have to be woken and scheduled while the lock stands idle.
                guard_.unlock();
                const auto give_up = std::chrono::steady_clock::now() + spin_budget;
                while (std::chrono::steady_clock::now() < give_up) {
                    // Granted while awake, the record is no longer touched
                    // by the releaser: leave without the guard.
                    if (waiter.granted.load(std::memory_order_acquire)) {
                        waiter.signal.destroy();
                        return;
                    }
                    Native::yield();
                }
                guard_.lock();
            }
            if (waiter.granted.load(std::memory_order_relaxed))
                break;
            waiter.asleep = true;
            waiter.signal.wait(guard_);
            waiter.asleep = false;
            if (waiter.granted.load(std::memory_order_relaxed))
                break;
        }
        waiter.signal.destroy();
        guard_.unlock();
    }

    // Pass the lock to the first waiter: it stays held throughout.
    void hand_over() noexcept
    {
        guard_.lock();
        Waiter *next = head_;
        head_ = next->next;
        if (head_ == nullptr) {
            tail_ = nullptr;
            state_.store(held, std::memory_order_release);
        }
        --waiters_;
        // A waiter that is awake leaves as soon as it sees this, so its
        // record is touched no more unless it sleeps, and a sleeper can't
        // leave before this guard is let go.
        const bool asleep = next->asleep;
        next->granted.store(true, std::memory_order_release);
        if (asleep)
            next->signal.notify();
        // The new first in line starts watching for its turn, while the
        // new holder is already at work.
        if (head_ != nullptr && head_->asleep)
            head_->signal.notify();
        guard_.unlock();
    }

    struct Waiter {
        typename Native::Signal signal;
        Waiter *next = nullptr;
        std::atomic<bool> granted{false};
        bool asleep = false; // under the guard
    };

    typename Native::Guard guard_;
    std::atomic<std::uint32_t> state_{0};
    std::atomic<Thread> owner_{};
    unsigned depth_ = 0; // the owner's alone
    Waiter *head_ = nullptr;
    Waiter *tail_ = nullptr;
    std::size_t waiters_ = 0;
};

} // namespace zelmic::platform::detail
