// Linked into every DLL of the MinGW build, so that a host can load and
// unload one without end and keep nothing of it.
//
// Three pieces of the statically linked runtime outlived the 32-bit DLL:
// - The unwinder registers the DLL's frames at load, on the loader's thread,
//   through pthread_once. The posix-model runtime's pthread_once records the
//   calling thread in a structure holding an event and a duplicate of the
//   thread's handle, closed when the thread ends but not when the DLL goes:
//   two handles lost per load. Calls to pthread_once come here instead
//   (--wrap=pthread_once, cmake/windows-dll.cmake): a one-time
//   initialisation that holds nothing.
// - A mutex with a static initialiser gets its state allocated on first
//   lock, and the runtime's own (the frame registry's first) are never
//   destroyed. The locks that do that are noted here, and destroyed once the
//   frames are unregistered, the last thing the DLL's runtime does.
// - libstdc++'s emergency pool for exceptions thrown when memory runs out
//   is allocated at load and never given back; it goes with the DLL's
//   static objects, after which nothing in the DLL throws.
//
// The 64-bit runtime unwinds through the SEH tables in the image and has no
// frame registry, so there is no __deregister_frame_info to follow; and
// under wine a 64-bit load and unload keeps no handle and no lock state
// without the wraps. Only the pool (about 220 KB a round there) needs
// releasing: for x64 only that part is built, and the link wraps nothing.
//
// A host thread on which the DLL threw (inside the library, only when
// memory runs out) still gets the thread record from the thread-local
// storage the exception machinery uses; it is released when that thread
// ends while the DLL is loaded.
#include <windows.h>

#include <pthread.h>

#include <cstdint>

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

struct ReleaseRuntime {
    ~ReleaseRuntime() { __gnu_cxx::__freeres(); }
} release_runtime;

} // namespace

#ifndef _WIN64
extern "C" {
int __wrap_pthread_once(pthread_once_t *once, void (*init)(void));
int __wrap_pthread_mutex_lock(pthread_mutex_t *mutex);
int __wrap_pthread_mutex_trylock(pthread_mutex_t *mutex);
void *__wrap___deregister_frame_info(const void *begin);
int __real_pthread_mutex_lock(pthread_mutex_t *mutex);
int __real_pthread_mutex_trylock(pthread_mutex_t *mutex);
void *__real___deregister_frame_info(const void *begin);
}

namespace {

// Mutexes whose state a first lock allocated. The runtime has a handful;
// one beyond the table is left as it was before.
constexpr LONG most_started = 32;
pthread_mutex_t *started[most_started];
volatile LONG started_count = 0;

bool statically_initialised(const pthread_mutex_t *mutex)
{
    const std::intptr_t state = *mutex;
    return state == static_cast<std::intptr_t>(PTHREAD_MUTEX_INITIALIZER) ||
           state == static_cast<std::intptr_t>(PTHREAD_RECURSIVE_MUTEX_INITIALIZER) ||
           state == static_cast<std::intptr_t>(PTHREAD_ERRORCHECK_MUTEX_INITIALIZER);
}

// Only the first lock of a mutex sees its static initialiser, and that lock
// is held when this runs, so one mutex is noted once.
void note_started(pthread_mutex_t *mutex)
{
    const LONG slot = InterlockedIncrement(&started_count) - 1;
    if (slot < most_started)
        started[slot] = mutex;
}

} // namespace

int __wrap_pthread_once(pthread_once_t *once, void (*init)(void))
{
    constexpr LONG not_run = 0; // PTHREAD_ONCE_INIT
    constexpr LONG running = 1;
    constexpr LONG done = 2;
    auto *state = reinterpret_cast<volatile LONG *>(once);
    if (InterlockedCompareExchange(state, done, done) == done)
        return 0;
    if (InterlockedCompareExchange(state, running, not_run) == not_run) {
        init();
        InterlockedExchange(state, done);
        return 0;
    }
    // Another thread is running init: the runtime's initialisations are short.
    while (InterlockedCompareExchange(state, done, done) != done)
        SwitchToThread();
    return 0;
}

int __wrap_pthread_mutex_lock(pthread_mutex_t *mutex)
{
    const bool first = statically_initialised(mutex);
    const int result = __real_pthread_mutex_lock(mutex);
    if (first && result == 0)
        note_started(mutex);
    return result;
}

int __wrap_pthread_mutex_trylock(pthread_mutex_t *mutex)
{
    const bool first = statically_initialised(mutex);
    const int result = __real_pthread_mutex_trylock(mutex);
    if (first && result == 0)
        note_started(mutex);
    return result;
}

// Called by the runtime as the DLL unloads, after every static object of
// the DLL has been destroyed.
void *__wrap___deregister_frame_info(const void *begin)
{
    void *object = __real___deregister_frame_info(begin);
    const LONG count = started_count < most_started ? started_count : most_started;
    for (LONG i = 0; i < count; ++i)
        pthread_mutex_destroy(started[i]);
    started_count = 0;
    return object;
}
#endif // !_WIN64
