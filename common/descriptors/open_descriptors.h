// The descriptors the process has open, for the suites and the soak that
// show a path leaves none behind, counted the same way by both.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace zelmic::diagnostics {

// The count includes the one the listing itself holds, the same on every call.
inline std::size_t open_descriptors()
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}

} // namespace zelmic::diagnostics
