#include <windows.h>

#include "platform/platform.h"

namespace zelmic::platform {

// GetTickCount wraps after 49.7 days; the link takes elapsed times as
// unsigned differences, which survive the wrap. GetTickCount64 would not
// fit the 32-bit contract anyway.
std::uint32_t tick_count_ms() noexcept { return GetTickCount(); }

} // namespace zelmic::platform
