// Refuse every heap allocation made on the calling thread, through any
// operator new, and count the attempts: shows that a path needs no memory at
// all. Linking this part replaces the program's operator new and delete.
#pragma once

#include <cstddef>

namespace testsupport {

class HeapRefusal {
public:
    HeapRefusal();
    ~HeapRefusal();
    HeapRefusal(const HeapRefusal &) = delete;
    HeapRefusal &operator=(const HeapRefusal &) = delete;

    // Allocations asked for, and refused, so far.
    std::size_t attempts() const;
};

} // namespace testsupport
