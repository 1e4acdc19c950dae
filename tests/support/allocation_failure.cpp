#include "allocation_failure.h"

#include "process/buffer.h"

namespace testsupport {

namespace {
thread_local int countdown = 0;
thread_local bool armed = false;
thread_local std::vector<std::size_t> seen;
thread_local std::function<void()> on_refuse;

bool refuse(std::size_t size)
{
    if (!armed)
        return false;
    seen.push_back(size);
    if (countdown > 0 && --countdown == 0) {
        if (on_refuse)
            on_refuse();
        return true;
    }
    return false;
}
} // namespace

AllocationFailure::AllocationFailure(int nth) : AllocationFailure(nth, nullptr) {}

AllocationFailure::AllocationFailure(int nth, std::function<void()> onRefuse)
{
    on_refuse = std::move(onRefuse);
    countdown = nth;
    armed = true;
    seen.clear();
    zelmic::set_allocation_filter(&refuse);
}

AllocationFailure::~AllocationFailure()
{
    armed = false;
    on_refuse = nullptr;
    zelmic::set_allocation_filter(nullptr);
}

const std::vector<std::size_t> &AllocationFailure::sizes() const { return seen; }

} // namespace testsupport
