// What the fair lock's algorithm needs of Windows: a slim lock for the
// queue, and WaitOnAddress for a waiter's sleep (Windows 8 and later, from
// the synchronization API set), which holds no resources and needs no
// clean-up.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace zelmic::platform {

struct FairLockNative {
    struct Guard {
        SRWLOCK lock_;
        void init() noexcept { InitializeSRWLock(&lock_); }
        void destroy() noexcept {}
        void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
        void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }
    };
    static void wait(std::atomic<std::uint32_t> *word, std::uint32_t value) noexcept
    {
        WaitOnAddress(word, &value, sizeof value, INFINITE);
    }
    static void wake(std::atomic<std::uint32_t> *word) noexcept { WakeByAddressSingle(word); }
    using Thread = DWORD;
    static constexpr Thread none = 0; // never a thread's id
    static Thread self() noexcept { return GetCurrentThreadId(); }
};

} // namespace zelmic::platform
