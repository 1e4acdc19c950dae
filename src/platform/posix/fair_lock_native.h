// What the fair lock's algorithm needs of POSIX threads.
#pragma once

#include <pthread.h>
#include <sched.h>

namespace zelmic::platform {

struct FairLockNative {
    struct Guard {
        pthread_mutex_t mutex;
        void init() noexcept { pthread_mutex_init(&mutex, nullptr); }
        void destroy() noexcept { pthread_mutex_destroy(&mutex); }
        void lock() noexcept { pthread_mutex_lock(&mutex); }
        void unlock() noexcept { pthread_mutex_unlock(&mutex); }
    };
    struct Signal {
        pthread_cond_t cond;
        void init() noexcept { pthread_cond_init(&cond, nullptr); }
        void destroy() noexcept { pthread_cond_destroy(&cond); }
        void wait(Guard &guard) noexcept { pthread_cond_wait(&cond, &guard.mutex); }
        void notify() noexcept { pthread_cond_signal(&cond); }
    };
    // An integer or a pointer on the systems we build for; zero is no
    // thread's.
    using Thread = pthread_t;
    static constexpr Thread none{};
    static Thread self() noexcept { return pthread_self(); }
    static void relax() noexcept { sched_yield(); }
};

} // namespace zelmic::platform
