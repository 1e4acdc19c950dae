// The baud rates the transports offer, one list for every system, so that a
// rate a host picks works, or fails the same way, on all of them; the driver
// may still refuse one. A macro list, because the POSIX port names each
// rate's termios constant after it (B9600 for 9600).
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#define QUENVO_BAUD_RATES(RATE)                                                                                  \
    RATE(50) RATE(75) RATE(110) RATE(134) RATE(150) RATE(200) RATE(300) RATE(600) RATE(1200) RATE(1800)       \
    RATE(2400) RATE(4800) RATE(9600) RATE(19200) RATE(38400) RATE(57600) RATE(115200) RATE(230400)            \
    RATE(460800) RATE(500000) RATE(576000) RATE(921600) RATE(1000000) RATE(1152000) RATE(1500000)             \
    RATE(2000000) RATE(2500000) RATE(3000000) RATE(3500000) RATE(4000000)

namespace quenvo {

#define QUENVO_BAUD_RATE_VALUE(rate) rate,
inline constexpr std::uint32_t baud_rates[] = {QUENVO_BAUD_RATES(QUENVO_BAUD_RATE_VALUE)};
#undef QUENVO_BAUD_RATE_VALUE

inline bool is_supported_baud(std::uint32_t baud)
{
    return std::find(std::begin(baud_rates), std::end(baud_rates), baud) != std::end(baud_rates);
}

} // namespace quenvo
