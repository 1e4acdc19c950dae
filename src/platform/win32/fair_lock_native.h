// What the fair lock's algorithm needs of Windows: slim locks and condition
// variables, which hold no resources and need no clean-up.
#pragma once

#include <windows.h>

namespace zelmic::platform {

struct FairLockNative {
    struct Guard {
        SRWLOCK lock_;
        void init() noexcept { InitializeSRWLock(&lock_); }
        void destroy() noexcept {}
        void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
        void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }
    };
    struct Signal {
        CONDITION_VARIABLE condition;
        void init() noexcept { InitializeConditionVariable(&condition); }
        void destroy() noexcept {}
        void wait(Guard &guard) noexcept { SleepConditionVariableSRW(&condition, &guard.lock_, INFINITE, 0); }
        void notify() noexcept { WakeConditionVariable(&condition); }
    };
    using Thread = DWORD;
    static constexpr Thread none = 0; // never a thread's id
    static Thread self() noexcept { return GetCurrentThreadId(); }
    static void relax() noexcept { SwitchToThread(); }
};

} // namespace zelmic::platform
