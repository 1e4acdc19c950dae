// The fair exchange lock's algorithm, once for every system. Each system's
// mutex.cpp instantiates FairLockRecord with its own primitives (Native):
//   Native::Guard    a plain lock, init/destroy/lock/unlock, guarding the record
//   Native::Signal   one waiter's wake-up: init/destroy, wait(Guard &) (which
//                    may return spuriously), notify()
//   Native::Thread   a thread's identity; Native::self(), Native::same(a, b)
//
// Waiters queue in the order they arrive, and a release hands the lock to
// the first of them directly: ownership changes under the guard, so the
// thread that let go can't take it back before the one woken has run, and
// only that one thread is woken.
#pragma once

#include <cstddef>

namespace zelmic::platform::detail {

template <typename Native>
class FairLockRecord {
public:
    void init() noexcept
    {
        guard_.init();
        depth_ = 0;
        head_ = tail_ = nullptr;
        waiters_ = 0;
    }

    void destroy() noexcept { guard_.destroy(); }

    void lock() noexcept
    {
        const typename Native::Thread me = Native::self();
        guard_.lock();
        if (depth_ > 0 && Native::same(owner_, me)) {
            ++depth_;
        } else if (depth_ == 0) {
            // Free means nobody waits: a release with waiters hands over.
            owner_ = me;
            depth_ = 1;
        } else {
            Waiter waiter;
            waiter.signal.init();
            waiter.thread = me;
            if (tail_ != nullptr)
                tail_->next = &waiter;
            else
                head_ = &waiter;
            tail_ = &waiter;
            ++waiters_;
            while (!waiter.granted)
                waiter.signal.wait(guard_);
            waiter.signal.destroy();
        }
        guard_.unlock();
    }

    void unlock() noexcept
    {
        guard_.lock();
        if (--depth_ == 0 && head_ != nullptr) {
            Waiter *next = head_;
            head_ = next->next;
            if (head_ == nullptr)
                tail_ = nullptr;
            --waiters_;
            owner_ = next->thread;
            depth_ = 1;
            next->granted = true;
            // Under the guard: the waiter can't return and take its record
            // off the stack before the notification is made.
            next->signal.notify();
        }
        guard_.unlock();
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
        typename Native::Thread thread{};
        Waiter *next = nullptr;
        bool granted = false;
    };

    typename Native::Guard guard_;
    typename Native::Thread owner_{};
    unsigned depth_ = 0;
    Waiter *head_ = nullptr;
    Waiter *tail_ = nullptr;
    std::size_t waiters_ = 0;
};

} // namespace zelmic::platform::detail
