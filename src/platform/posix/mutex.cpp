/*
 * Keeps a recursive pthread mutex in the object's own storage, so init must come before lock,
 * unlock or destroy.
 */
#include <pthread.h>

#include <new>

#include "platform/platform.h"

namespace zelmic::platform {

static_assert(sizeof(pthread_mutex_t) <= 64, "Mutex storage too small for pthread_mutex_t");

namespace {
pthread_mutex_t *native(unsigned char *storage) { return std::launder(reinterpret_cast<pthread_mutex_t *>(storage)); }
} // namespace

void Mutex::init() noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Re-entrant, as the critical section it stands in for on Windows is.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // Placement new starts the mutex object's lifetime in the raw bytes, which native relies on
    // later. An initialised mutex no longer depends on its attributes, so they can be destroyed
    // next.
    pthread_mutex_init(new (storage_) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void Mutex::destroy() noexcept { pthread_mutex_destroy(native(storage_)); }

void Mutex::lock() noexcept { pthread_mutex_lock(native(storage_)); }

void Mutex::unlock() noexcept { pthread_mutex_unlock(native(storage_)); }

} // namespace zelmic::platform
