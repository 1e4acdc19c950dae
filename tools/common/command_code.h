// Command codes as people type them: 0x2506, 9478 or QUENVO_NO2_ADDITION.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelmic::tool {

// Hex with a 0x prefix, decimal without, or the name of a typed command
// (any case). Only 16 bits go on the wire, so anything above 0xFFFF is
// refused rather than silently cut. Throws UsageError.
std::uint16_t parse_command_code(std::string_view text);

// "0x2506".
std::string format_command_code(std::uint16_t code);

// The trace's name for a typed command ("QUENVO_NO2_ADDITION"), or "".
std::string command_name(std::uint16_t code);

} // namespace zelmic::tool
