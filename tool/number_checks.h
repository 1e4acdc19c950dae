// Checks for the numbers on the command line. CLI11's own range check calls
// a word that is not a number "not in range"; these say which it is.
#pragma once

#include <cstdint>

#include <CLI/CLI.hpp>

namespace zelmic::tool {

// A whole decimal number from least to most.
CLI::Validator whole_number(std::uint32_t least, std::uint32_t most);

// One of the baud rates the transports offer; the message lists them.
CLI::Validator baud_rate();

} // namespace zelmic::tool
