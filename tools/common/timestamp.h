// The time of a reading, as scripts and people both read it.
#pragma once

#include <chrono>
#include <string>

namespace zelmic::tool {

// ISO 8601 in UTC to the millisecond: "2026-12-30T10:12:03.123Z".
std::string utc_timestamp(std::chrono::system_clock::time_point when);

} // namespace zelmic::tool
