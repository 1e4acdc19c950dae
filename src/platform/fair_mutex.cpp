// FairMutex: the fair lock's algorithm (fair_lock.h) over this system's
// primitives, in the storage platform.h reserves for it.
#include <new>

#include "platform/fair_lock.h"
#include "platform/platform.h"

#ifdef _WIN32
#include "platform/win32/fair_lock_native.h"
#else
#include "platform/posix/fair_lock_native.h"
#endif

namespace zelmic::platform {

namespace {
using FairRecord = detail::FairLockRecord<FairLockNative>;
static_assert(sizeof(FairRecord) <= 128, "FairMutex storage too small");

FairRecord *fair(unsigned char *storage) { return std::launder(reinterpret_cast<FairRecord *>(storage)); }
} // namespace

void FairMutex::init() noexcept { (new (storage_) FairRecord)->init(); }

void FairMutex::destroy() noexcept { fair(storage_)->destroy(); }

void FairMutex::lock() noexcept { fair(storage_)->lock(); }

void FairMutex::unlock() noexcept { fair(storage_)->unlock(); }

std::size_t FairMutex::waiters() noexcept { return fair(storage_)->waiters(); }

} // namespace zelmic::platform
