// Refuse one of the library's working-buffer allocations on purpose, on the
// calling thread only, through the library's allocation seam.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace testsupport {

class AllocationFailure {
public:
    // Fail the nth allocation (1-based) the library makes on this thread from
    // now on; 0 fails none and only counts.
    explicit AllocationFailure(int nth);
    // As above, and call onRefuse at the moment the allocation is refused,
    // before the library sees the failure: a test can note there what had
    // been sent and traced, and so see that nothing followed.
    AllocationFailure(int nth, std::function<void()> onRefuse);
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure &) = delete;
    AllocationFailure &operator=(const AllocationFailure &) = delete;

    // Sizes of the allocations asked for so far, the refused one included.
    const std::vector<std::size_t> &sizes() const;
};

} // namespace testsupport
