// Counting a loop's instructions with callgrind: the benchmark runs itself
// under valgrind, collecting only inside one function, twice with different
// exchange counts; the difference divided by the difference in counts is
// the cost of one exchange, free of set-up and warm-up.
#pragma once

#include <cstdint>
#include <string>

namespace bench::callgrind {

// The flag that makes the program the counted child:
//   <program> --callgrind-child lib|raw SIZE COUNT
constexpr const char *child_flag = "--callgrind-child";
constexpr std::uint32_t first_count = 100;
constexpr std::uint32_t second_count = 300;

// Instructions per exchange of kind with size-byte replies, counted inside
// function only. False when valgrind could not be run or the child failed.
bool per_exchange(const char *self, const char *kind, std::uint32_t size, const char *function, double &per);

} // namespace bench::callgrind
