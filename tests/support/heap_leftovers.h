// Leftovers of earlier work on the heap, as an application's would be: a
// working area the library does not clear then shows up as non-zero bytes
// (under AddressSanitizer fresh blocks are filled anyway).
#pragma once

#include <cstdlib>
#include <cstring>

namespace testsupport {

// Free a block of size bytes filled with 0xAB where the next allocation of
// that size is most likely to be placed.
inline void leave_heap_leftovers(std::size_t size)
{
    void *block = std::malloc(size);
    std::memset(block, 0xAB, size);
    std::free(block);
}

} // namespace testsupport
