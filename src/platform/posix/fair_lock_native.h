// What the fair lock's algorithm needs of POSIX threads, and of Linux's
// futex for a waiter's sleep: one system call to sleep, one to wake, and
// no resources to set up or release.
#pragma once

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace zelmic::platform {

struct FairLockNative {
    struct Guard {
        pthread_mutex_t mutex;
        void init() noexcept { pthread_mutex_init(&mutex, nullptr); }
        void destroy() noexcept { pthread_mutex_destroy(&mutex); }
        void lock() noexcept { pthread_mutex_lock(&mutex); }
        void unlock() noexcept { pthread_mutex_unlock(&mutex); }
    };
    // The word is never shared with another process: private futexes.
    static void wait(std::atomic<std::uint32_t> *word, std::uint32_t value) noexcept
    {
        // EAGAIN (the word changed) and EINTR both mean: look again.
        ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
    }
    static void wake(std::atomic<std::uint32_t> *word) noexcept
    {
        ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    // An integer or a pointer on the systems we build for; zero is no
    // thread's.
    using Thread = pthread_t;
    static constexpr Thread none{};
    static Thread self() noexcept { return pthread_self(); }
};

} // namespace zelmic::platform
