// The fair exchange lock's algorithm, once for every system. fair_mutex.cpp
// instantiates FairLockRecord with the system's primitives (Native, from
// posix/ or win32/fair_lock_native.h):
//   Native::Guard    a plain lock, init/destroy/lock/unlock, guarding the queue
//   Native::wait(word, value)   sleep while the 32-bit atomic *word holds
//                    value (it may return spuriously)
//   Native::wake(word)          wake one thread asleep on *word, if any;
//                    the address is only a key, never read: waking at one
//                    nobody sleeps on does nothing
//   Native::Thread   a thread's identity, an integer or pointer type that
//                    std::atomic takes; Native::self(), and Native::none,
//                    which is no thread's
//
// Waiters queue in the order they arrive. A release offers the lock to the
// first of them, and the lock stays held until that waiter takes the offer
// up. A thread that arrives while an offer is still open (the releaser
// asking again, say) may take the lock in its place, but only once per
// waiter, who then keeps the head of the queue and is offered the next
// release: no call waits for more than about twice as many exchanges as
// there are threads, and a waiter that is slow to be scheduled does not
// leave the lock idle.
//
// Every waiter sleeps on a word of its own, and a release wakes the one it
// offers the lock to with one wake, after letting the guard go, and returns
// without waiting for it to run. Nobody watches for the offer on the CPU: an
// exchange holds the lock for tens of microseconds, far longer than a wake-up
// takes, so watching would burn a core to save the wake-up, and on a core
// shared with the owner it would take the owner's CPU. A lock nobody waits
// for is taken and let go with one atomic operation each, without the guard.
#pragma once

#include <atomic>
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

    // A waiter's word: whether it has been offered the lock since it last
    // went to sleep.
    static constexpr std::uint32_t not_offered = 0;
    static constexpr std::uint32_t offered = 1;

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
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                      std::atomic<std::uint32_t>::is_always_lock_free,
                  "a waiter's word must be a plain 32-bit word to sleep on");

    struct Waiter {
        std::atomic<std::uint32_t> word{not_offered};
        Waiter *next = nullptr;
        std::uint64_t ticket = 0;
        bool passed = false; // once taken over by a newcomer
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
                // Its wake-up is on its way; it finds no offer and sleeps on.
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

    // With the guard held.
    bool take_up(const Waiter &waiter) noexcept
    {
        std::uint64_t mine = waiter.ticket;
        if (offer_.load(std::memory_order_relaxed) != mine ||
            !offer_.compare_exchange_strong(mine, 0, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        offered_ = nullptr;
        return true;
    }

    void wait_for_turn() noexcept
    {
        guard_.lock();
        if (take_or_mark_queued()) {
            guard_.unlock();
            return;
        }
        Waiter waiter;
        waiter.ticket = ++tickets_;
        if (tail_ != nullptr)
            tail_->next = &waiter;
        else
            head_ = &waiter;
        tail_ = &waiter;
        ++waiters_;
        // The offer is taken up under the guard. The releaser's wake may
        // come after this record is gone: it then wakes nobody, or ends the
        // sleep of whoever sleeps at that address by then, which the system
        // allows any sleep to do and every sleeper checks for.
        while (!take_up(waiter)) {
            waiter.word.store(not_offered, std::memory_order_relaxed);
            guard_.unlock();
            while (waiter.word.load(std::memory_order_acquire) == not_offered)
                Native::wait(&waiter.word, not_offered);
            guard_.lock();
        }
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
        offer_.store(first->ticket, std::memory_order_relaxed);
        std::atomic<std::uint32_t> *const word = &first->word;
        word->store(offered, std::memory_order_release);
        guard_.unlock();
        // After the guard: a waiter woken while the guard is held would
        // only go back to sleep on the guard. The word's address is all the
        // wake uses; it does not read the word.
        Native::wake(word);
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
