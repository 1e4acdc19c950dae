#include "allocation_failure.h"

#include "frame/buffer.h"

namespace testsupport {

namespace {
thread_local int countdown = 0;
thread_local bool armed = false;
thread_local std::vector<std::size_t> seen;

bool refuse(std::size_t size)
{
    if (!armed)
        return false;
    seen.push_back(size);
    return countdown > 0 && --countdown == 0;
}
} // namespace

AllocationFailure::AllocationFailure(int nth)
{
    countdown = nth;
    armed = true;
    seen.clear();
    zelmic::set_allocation_filter(&refuse);
}

AllocationFailure::~AllocationFailure()
{
    armed = false;
    zelmic::set_allocation_filter(nullptr);
}

const std::vector<std::size_t> &AllocationFailure::sizes() const { return seen; }

} // namespace testsupport
