#include <time.h>

#include "platform/platform.h"

namespace zelmic::platform {

std::uint32_t tick_count_ms() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncation to 32 bits is intended: the tick count wraps like the
    // Windows one, and elapsed times are taken as unsigned differences.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

} // namespace zelmic::platform
