#include <pthread.h>
#include <sched.h>

#include <new>

#include "platform/fair_lock.h"
#include "platform/platform.h"

namespace zelmic::platform {

static_assert(sizeof(pthread_mutex_t) <= 64, "Mutex storage too small for pthread_mutex_t");

namespace {
pthread_mutex_t *native(unsigned char *storage) { return std::launder(reinterpret_cast<pthread_mutex_t *>(storage)); }

struct Posix {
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

using FairRecord = detail::FairLockRecord<Posix>;
static_assert(sizeof(FairRecord) <= 128, "FairMutex storage too small");

FairRecord *fair(unsigned char *storage) { return std::launder(reinterpret_cast<FairRecord *>(storage)); }
} // namespace

void Mutex::init() noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Re-entrant, as the critical section it stands in for on Windows is.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (storage_) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void Mutex::destroy() noexcept { pthread_mutex_destroy(native(storage_)); }

void Mutex::lock() noexcept { pthread_mutex_lock(native(storage_)); }

void Mutex::unlock() noexcept { pthread_mutex_unlock(native(storage_)); }

void FairMutex::init() noexcept { (new (storage_) FairRecord)->init(); }

void FairMutex::destroy() noexcept { fair(storage_)->destroy(); }

void FairMutex::lock() noexcept { fair(storage_)->lock(); }

void FairMutex::unlock() noexcept { fair(storage_)->unlock(); }

std::size_t FairMutex::waiters() noexcept { return fair(storage_)->waiters(); }

} // namespace zelmic::platform
