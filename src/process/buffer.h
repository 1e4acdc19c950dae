// Working buffers of one call: request copies and reply scratch areas.
// Every one goes through Buffer, so that running out of memory always
// surfaces as std::bad_alloc, which the exported wrappers turn into a result
// code, and so that the test suite can refuse an allocation on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zelmic {

class Buffer {
public:
    // size bytes, contents unspecified. Throws std::bad_alloc.
    static Buffer uninitialised(std::size_t size);
    // size bytes, all zero. Throws std::bad_alloc.
    static Buffer zeroed(std::size_t size);

    std::uint8_t *data() noexcept { return bytes_.get(); }
    const std::uint8_t *data() const noexcept { return bytes_.get(); }
    std::size_t size() const noexcept { return size_; }

private:
    struct Free {
        void operator()(std::uint8_t *p) const noexcept;
    };
    Buffer(std::uint8_t *bytes, std::size_t size) noexcept : bytes_(bytes), size_(size) {}

    std::unique_ptr<std::uint8_t, Free> bytes_;
    std::size_t size_;
};

// Test seam: while a filter is installed, every allocation asks it first and
// fails with std::bad_alloc when it answers true. Never installed in
// production; not exported from the shared library.
using AllocationFilter = bool (*)(std::size_t size);
void set_allocation_filter(AllocationFilter filter) noexcept;

} // namespace zelmic
