// Waiting on a descriptor until a deadline of monotonic_ms(), for the tty
// port and the network port's socket alike.
#pragma once

#include <cstdint>

namespace quenvo::posix {

// Microseconds of the monotonic clock monotonic_ms() is made from.
std::uint64_t monotonic_us() noexcept;

enum class Wait { ready, timeout, error };

// Wait for events on fd until the deadline has wholly passed; a deadline
// already past still polls once. A hang-up or error condition counts as
// ready: the read or write that follows reports it.
Wait wait_for(int fd, short events, std::uint64_t deadline);

} // namespace quenvo::posix
