#include "traffic_log.h"

#include <cstdio>
#include <string>

#include "hex.h"

namespace zelmic::sim {

void log_traffic(Direction direction, const std::uint8_t *bytes, std::size_t length)
{
    std::string line = direction == Direction::received ? "zelmic-sim: received" : "zelmic-sim: sent";
    if (length > 0)
        line += " " + tool::format_hex(bytes, length);
    line += '\n';
    // One write per line, so lines from other threads can't cut into it.
    std::fputs(line.c_str(), stderr);
}

} // namespace zelmic::sim
