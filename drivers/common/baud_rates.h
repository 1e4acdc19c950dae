// The baud rates of the transports' public header (QUENVO_BAUD_RATES) as the
// ports look them up. The list is a macro because the POSIX port names each
// rate's termios constant after it (B9600 for 9600).
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "quenvo.h"

namespace quenvo {

#define QUENVO_BAUD_RATE_VALUE(rate) rate,
inline constexpr std::uint32_t baud_rates[] = {QUENVO_BAUD_RATES(QUENVO_BAUD_RATE_VALUE)};
#undef QUENVO_BAUD_RATE_VALUE

inline bool is_supported_baud(std::uint32_t baud)
{
    return std::find(std::begin(baud_rates), std::end(baud_rates), baud) != std::end(baud_rates);
}

} // namespace quenvo
