// The fair exchange lock's algorithm, once for every system. Each system's
// mutex.cpp instantiates FairLockRecord with its own primitives (Native):
//   Native::Guard    a plain lock, init/destroy/lock/unlock, guarding the queue
//   Native::Signal   one waiter's wake-up: init/destroy, wait(Guard &) (which
//                    may return spuriously), notify()
//   Native::Thread   a thread's identity, an integer or pointer type that
//                    std::atomic takes; Native::self(), and Native::none,
//                    which is no thread's
//
// Waiters queue in the order they arrive, and a release hands the lock to
// the first of them directly: ownership changes under the guard, so the
// thread that let go can't take it back before the one woken has run, and
// only that one thread is woken. A lock nobody waits for is taken and let
// go with one atomic operation each, without the guard.
#pragma once

#include <atomic>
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
    struct Waiter {
        typename Native::Signal signal;
        Waiter *next = nullptr;
        bool granted = false;
    };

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
        while (!waiter.granted)
            waiter.signal.wait(guard_);
        waiter.signal.destroy();
        // The hand-over was made under the guard, after the last holder's
        // work: taking the guard here ordered that work before this thread's.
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
        next->granted = true;
        // Under the guard: the waiter can't return and take its record off
        // the stack before the notification is made.
        next->signal.notify();
        guard_.unlock();
    }

    typename Native::Guard guard_;
    std::atomic<std::uint32_t> state_{0};
    std::atomic<Thread> owner_{};
    unsigned depth_ = 0; // the owner's alone
    Waiter *head_ = nullptr;
    Waiter *tail_ = nullptr;
    std::size_t waiters_ = 0;
};

} // namespace zelmic::platform::detail
