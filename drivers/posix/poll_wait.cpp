#include "poll_wait.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace quenvo::posix {

std::uint64_t monotonic_us() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

namespace {

// Milliseconds poll may sleep before the deadline: 0 once it has passed.
// Counted in microseconds and rounded up, so that a wait never ends a
// fraction of a millisecond before its deadline.
int poll_timeout(std::uint64_t deadline)
{
    const std::uint64_t now = monotonic_us();
    if (deadline > UINT64_MAX / 1000u)
        return INT_MAX;
    const std::uint64_t end = deadline * 1000u;
    if (now >= end)
        return 0;
    return static_cast<int>(std::min<std::uint64_t>((end - now + 999u) / 1000u, INT_MAX));
}

} // namespace

Wait wait_for(int fd, short events, std::uint64_t deadline)
{
    for (;;) {
        const int timeout = poll_timeout(deadline);
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0)
            return (entry.revents & POLLNVAL) ? Wait::error : Wait::ready;
        if (ready == 0) {
            // poll counts whole milliseconds; only a zero wait proves the
            // deadline has passed.
            if (timeout == 0)
                return Wait::timeout;
            continue;
        }
        if (errno != EINTR)
            return Wait::error;
    }
}

} // namespace quenvo::posix
