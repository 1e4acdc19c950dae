#include <windows.h>

#include <new>

#include "platform/fair_lock.h"
#include "platform/platform.h"

namespace zelmic::platform {

static_assert(sizeof(CRITICAL_SECTION) <= 64, "Mutex storage too small for CRITICAL_SECTION");
static_assert(alignof(CRITICAL_SECTION) <= 16, "Mutex storage not aligned for CRITICAL_SECTION");

namespace {
CRITICAL_SECTION *native(unsigned char *storage)
{
    return std::launder(reinterpret_cast<CRITICAL_SECTION *>(storage));
}

struct Win32 {
    struct Guard {
        SRWLOCK lock_;
        void init() noexcept { InitializeSRWLock(&lock_); }
        void destroy() noexcept {} // a slim lock holds no resources
        void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
        void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }
    };
    struct Signal {
        CONDITION_VARIABLE condition;
        void init() noexcept { InitializeConditionVariable(&condition); }
        void destroy() noexcept {} // nor does a condition variable
        void wait(Guard &guard) noexcept { SleepConditionVariableSRW(&condition, &guard.lock_, INFINITE, 0); }
        void notify() noexcept { WakeConditionVariable(&condition); }
    };
    using Thread = DWORD;
    static constexpr Thread none = 0; // never a thread's id
    static Thread self() noexcept { return GetCurrentThreadId(); }
    static void relax() noexcept { SwitchToThread(); }
};

using FairRecord = detail::FairLockRecord<Win32>;
static_assert(sizeof(FairRecord) <= 128, "FairMutex storage too small");

FairRecord *fair(unsigned char *storage) { return std::launder(reinterpret_cast<FairRecord *>(storage)); }
} // namespace

// A critical section is re-entrant by nature, as Mutex promises.
void Mutex::init() noexcept { InitializeCriticalSection(new (storage_) CRITICAL_SECTION); }

void Mutex::destroy() noexcept { DeleteCriticalSection(native(storage_)); }

void Mutex::lock() noexcept { EnterCriticalSection(native(storage_)); }

void Mutex::unlock() noexcept { LeaveCriticalSection(native(storage_)); }

void FairMutex::init() noexcept { (new (storage_) FairRecord)->init(); }

void FairMutex::destroy() noexcept { fair(storage_)->destroy(); }

void FairMutex::lock() noexcept { fair(storage_)->lock(); }

void FairMutex::unlock() noexcept { fair(storage_)->unlock(); }

std::size_t FairMutex::waiters() noexcept { return fair(storage_)->waiters(); }

} // namespace zelmic::platform
