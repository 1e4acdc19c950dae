#include "traffic_log.h"

#include <cstdio>
#include <string>

namespace zelmic::sim {

void log_traffic(Direction direction, const std::uint8_t *bytes, std::size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string line = direction == Direction::received ? "zelmic-sim: received" : "zelmic-sim: sent";
    line.reserve(line.size() + 3 * length + 1);
    for (std::size_t i = 0; i < length; ++i) {
        line += ' ';
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 0x0F];
    }
    line += '\n';
    // One write per line, so lines from other threads can't cut into it.
    std::fputs(line.c_str(), stderr);
}

} // namespace zelmic::sim
