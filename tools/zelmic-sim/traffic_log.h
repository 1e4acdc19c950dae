// --verbose: the bytes on the line, one stderr line per read or write, in
// the order they happened, e.g.
//   zelmic-sim: received 22 01 00 00 00 42
//   zelmic-sim: sent 22 06 00 00 00 00 00 00 00 34 12
#pragma once

#include <cstddef>
#include <cstdint>

#include "simulator.h"

namespace zelmic::sim {

void log_traffic(Direction direction, const std::uint8_t *bytes, std::size_t length);

} // namespace zelmic::sim
