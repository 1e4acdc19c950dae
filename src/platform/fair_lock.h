// The fair exchange lock's algorithm, once for every system. fair_mutex.cpp
// instantiates FairLockRecord with the system's primitives (Native, from
// posix/ or win32/fair_lock_native.h):
//   Native::Guard    a plain lock, init/destroy/lock/unlock, guarding the queue
//   Native::Signal   one waiter's wake-up: init/destroy, wait(Guard &) (which
//                    may return spuriously), notify()
//   Native::Thread   a thread's identity, an integer or pointer type that
//                    std::atomic takes; Native::self(), and Native::none,
//                    which is no thread's
//   Native::relax()  a pause while watching a word
//
// Waiters queue in the order they arrive. A release offers the lock to the
// first of them, and the lock stays held until that waiter takes the offer
// up. A thread that arrives while an offer is still open (the releaser
// asking again, say) may take the lock in its place, but only once per
// waiter, who then keeps the head of the queue and is offered the next
// release: no call waits for more than about twice as many exchanges as
// there are threads, and a waiter that is slow to be scheduled does not
// leave the lock idle. The first in line watches for its offer awake for a
// while before it sleeps, and is woken to watch as soon as it comes first;
// the others sleep. A lock nobody waits for is taken and let go with one
// atomic operation each, without the guard.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zelmic::platform::detail {

template <typename Native>
class FairLockRecord {
    using Thread = typename Native::Thread;

    // state: held (by an owner, or for an open offer), and whether anyone is
    // queued (then a release goes through the guard, to make the offer).
    static constexpr std::uint32_t held = 1;
    static constexpr std::uint32_t queued = 2;
    // Long enough for an exchange or two on a fast line; a longer wait
    // (a time-out running out) is slept through.
    static constexpr std::chrono::microseconds watch_budget{200};

public:
    void init() noexcept
    {
        guard_.init();
        state_.store(0);
        owner_.store(Native::none);
        offer_.store(0);
        depth_ = 0;
        head_ = tail_ = offered_ = nullptr;
        offered_passed_ = false;
        tickets_ = 0;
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
        offer_to_first();
    }

    // Threads queued or offered the lock, for tests and diagnostics.
    std::size_t waiters() noexcept
    {
        guard_.lock();
        const std::size_t n = waiters_ + (offer_.load(std::memory_order_relaxed) != 0 ? 1 : 0);
        guard_.unlock();
        return n;
    }

private:
    struct Waiter {
        typename Native::Signal signal;
        Waiter *next = nullptr;
        std::uint64_t ticket = 0;
        bool passed = false; // once taken over by a newcomer
        bool asleep = false;
    };

    // With the guard held: take the lock if it is free or an open offer may
    // be taken over; otherwise mark the queue as non-empty.
    bool take_or_mark_queued() noexcept
    {
        std::uint32_t state = state_.load(std::memory_order_relaxed);
        for (;;) {
            if (state == 0) {
                if (state_.compare_exchange_weak(state, held, std::memory_order_acquire, std::memory_order_relaxed))
                    return true;
                continue;
            }
            std::uint64_t open = offer_.load(std::memory_order_relaxed);
            if (open != 0 && !offered_passed_ &&
                offer_.compare_exchange_strong(open, 0, std::memory_order_acquire, std::memory_order_relaxed)) {
                // The offer was not taken up: its waiter is still here, and
                // goes back to the head of the queue, not to be passed again.
                Waiter *waiter = offered_;
                offered_ = nullptr;
                waiter->passed = true;
                waiter->next = head_;
                head_ = waiter;
                if (tail_ == nullptr)
                    tail_ = waiter;
                ++waiters_;
                state_.fetch_or(queued, std::memory_order_relaxed);
                return true;
            }
            if (state_.compare_exchange_weak(state, state | queued, std::memory_order_relaxed,
                                             std::memory_order_relaxed))
                return false;
        }
    }

    bool take_up(const Waiter &waiter) noexcept
    {
        std::uint64_t mine = waiter.ticket;
        return offer_.load(std::memory_order_relaxed) == mine &&
               offer_.compare_exchange_strong(mine, 0, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void wait_for_turn() noexcept
    {
        guard_.lock();
        if (take_or_mark_queued()) {
            guard_.unlock();
            return;
        }
        Waiter waiter;
        waiter.signal.init();
        waiter.ticket = ++tickets_;
        if (tail_ != nullptr)
            tail_->next = &waiter;
        else
            head_ = &waiter;
        tail_ = &waiter;
        ++waiters_;
        for (;;) {
            if (take_up(waiter))
                break;
            if (head_ == &waiter || offered_ == &waiter) {
                // Next in line, or offered the lock: watching on the CPU
                // takes it up at once, where a thread asleep would first
                // have to be woken and scheduled.
                guard_.unlock();
                const auto give_up = std::chrono::steady_clock::now() + watch_budget;
                while (std::chrono::steady_clock::now() < give_up) {
                    // Taken up while awake: the releaser no longer touches
                    // this record, so leave without the guard.
                    if (take_up(waiter)) {
                        waiter.signal.destroy();
                        return;
                    }
                    Native::relax();
                }
                guard_.lock();
                if (take_up(waiter))
                    break;
            }
            waiter.asleep = true;
            waiter.signal.wait(guard_);
            waiter.asleep = false;
        }
        waiter.signal.destroy();
        guard_.unlock();
    }

    // Offer the lock to the first waiter; it stays held meanwhile.
    void offer_to_first() noexcept
    {
        guard_.lock();
        Waiter *first = head_;
        head_ = first->next;
        if (head_ == nullptr) {
            tail_ = nullptr;
            state_.store(held, std::memory_order_relaxed);
        }
        --waiters_;
        offered_ = first;
        offered_passed_ = first->passed;
        // An awake waiter may take the offer and leave at once: after the
        // store its record is touched only if it sleeps, and a sleeper
        // can't leave before this guard is let go.
        const bool asleep = first->asleep;
        offer_.store(first->ticket, std::memory_order_release);
        if (asleep)
            first->signal.notify();
        // The new first in line starts watching for its turn while the
        // lock is in other hands.
        if (head_ != nullptr && head_->asleep)
            head_->signal.notify();
        guard_.unlock();
    }

    typename Native::Guard guard_;
    std::atomic<std::uint32_t> state_{0};
    std::atomic<Thread> owner_{};
    std::atomic<std::uint64_t> offer_{0}; // the offered waiter's ticket, 0 for none
    unsigned depth_ = 0;                  // the owner's alone
    // Under the guard:
    Waiter *head_ = nullptr;
    Waiter *tail_ = nullptr;
    Waiter *offered_ = nullptr; // valid while offer_ holds its ticket
    bool offered_passed_ = false;
    std::uint64_t tickets_ = 0;
    std::size_t waiters_ = 0;
};

} // namespace zelmic::platform::detail
