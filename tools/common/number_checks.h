// Checks for the numbers on a command line, shared by zelmic and zelmic-sim.
// CLI11's own range check calls a word that is not a number "not in range";
// these say which it is. Each hands the number on in plain decimal, for
// CLI11's conversion would read a leading 0 as octal: add them with
// transform(), as check() gives them a copy to look at.
#pragma once

#include <cstdint>

#include <CLI/CLI.hpp>

namespace zelmic::tool {

// A whole number from least to most, in the forms of numbers.h.
CLI::Validator whole_number(std::int64_t least, std::int64_t most);

// One of the baud rates the transports offer, in the same forms; the message
// lists them.
CLI::Validator baud_rate();

} // namespace zelmic::tool
