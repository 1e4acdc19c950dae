// Whole numbers as people type them on a command line, read the same way by
// zelmic and zelmic-sim: decimal digits, or hexadecimal ones after 0x or 0X,
// and a minus sign only where the range holds negative numbers. Nothing
// else: no spaces, no plus sign, and a leading 0 does not make it octal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelmic::tool {

enum class Reading { number, not_a_number, out_of_range };

// Sets value only when text is a number from least to most.
Reading read_number(std::string_view text, std::int64_t least, std::int64_t most, std::int64_t &value);

// "" with value set, or what is wrong with text, in the words both programs
// print: "'abc' is not a number (1 to 3600000)", "0 is out of range (1 to 3600000)".
std::string checked_number(std::string_view text, std::int64_t least, std::int64_t most, std::int64_t &value);

// "" with baud set to one of the rates the transports offer, or what is
// wrong with text, naming the rates: "12345 is not a supported rate; the
// supported rates: 50 75 ...".
std::string checked_baud_rate(std::string_view text, std::uint32_t &baud);

} // namespace zelmic::tool
