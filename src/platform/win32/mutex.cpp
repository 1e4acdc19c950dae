#include <windows.h>

#include <new>

#include "platform/platform.h"

namespace zelmic::platform {

static_assert(sizeof(CRITICAL_SECTION) <= 64, "Mutex storage too small for CRITICAL_SECTION");
static_assert(alignof(CRITICAL_SECTION) <= 16, "Mutex storage not aligned for CRITICAL_SECTION");

namespace {
CRITICAL_SECTION *native(unsigned char *storage)
{
    return std::launder(reinterpret_cast<CRITICAL_SECTION *>(storage));
}
} // namespace

// A critical section is re-entrant by nature, as Mutex promises.
void Mutex::init() noexcept { InitializeCriticalSection(new (storage_) CRITICAL_SECTION); }

void Mutex::destroy() noexcept { DeleteCriticalSection(native(storage_)); }

void Mutex::lock() noexcept { EnterCriticalSection(native(storage_)); }

void Mutex::unlock() noexcept { LeaveCriticalSection(native(storage_)); }

} // namespace zelmic::platform
