#include "process/buffer.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace zelmic {

namespace {
std::atomic<AllocationFilter> allocation_filter{nullptr};

void refuse_if_filtered(std::size_t size)
{
    AllocationFilter filter = allocation_filter.load(std::memory_order_acquire);
    if (filter != nullptr && filter(size))
        throw std::bad_alloc();
}

// malloc(0) may answer NULL without failing; a zero-size buffer still needs a
// pointer that is distinct from failure.
std::size_t at_least_one(std::size_t size) { return size == 0 ? 1 : size; }
} // namespace

void Buffer::Free::operator()(std::uint8_t *p) const noexcept { std::free(p); }

Buffer Buffer::uninitialised(std::size_t size)
{
    refuse_if_filtered(size);
    auto *bytes = static_cast<std::uint8_t *>(std::malloc(at_least_one(size)));
    if (bytes == nullptr)
        throw std::bad_alloc();
    return Buffer(bytes, size);
}

Buffer Buffer::zeroed(std::size_t size)
{
    refuse_if_filtered(size);
    // calloc leaves fresh pages untouched, so a large zeroed area costs
    // nothing until it is written.
    auto *bytes = static_cast<std::uint8_t *>(std::calloc(at_least_one(size), 1));
    if (bytes == nullptr)
        throw std::bad_alloc();
    return Buffer(bytes, size);
}

void set_allocation_filter(AllocationFilter filter) noexcept
{
    allocation_filter.store(filter, std::memory_order_release);
}

} // namespace zelmic
