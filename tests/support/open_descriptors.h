// The descriptors the process has open, for the suites and the soak that
// show a path leaves none behind. Header-only, so that the benchmarks, built
// without the test suites, can count them the same way.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace testsupport {

// The count includes the one the listing itself holds, the same on every call.
inline std::size_t open_descriptors()
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}

} // namespace testsupport
