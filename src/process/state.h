// Process-wide state of the library: the exchange lock and the current
// identity that every command request carries.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace zelmic::process {

// The identity words are read to stamp requests and written by
// identification outside the exchange lock, from any thread.
extern std::atomic<std::uint16_t> current_ident;
extern std::atomic<std::uint32_t> current_serial_number;

// Serialises the request/reply exchanges of the command calls. Fair, so
// that a thread making call after call on a shared handle can't keep the
// others waiting: each waiter gets its turn in arrival order.
platform::FairMutex &exchange_lock() noexcept;

// Holds the exchange lock for one scope: the command calls wrap exactly one
// exchange in it, so it is released on every path, exceptions included.
class ZELMIC_SCOPED_CAPABILITY ExchangeGuard {
public:
    ExchangeGuard() noexcept ZELMIC_ACQUIRE(exchange_lock()) : guard_(exchange_lock()) {}
    ~ExchangeGuard() ZELMIC_RELEASE() = default;

private:
    platform::FairMutexGuard guard_;
};

} // namespace zelmic::process
