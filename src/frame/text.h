// Text handed to a caller's buffer: cut to the buffer's capacity, counted in
// UTF-16 code units, and always terminated, so that no text handling ever
// writes past a buffer.
#pragma once

#include <cstddef>

#include "zelmicspi.h"

namespace zelmic {

// Copy a terminated string into buffer of capacity code units, cut if needed
// and always terminated; nothing is written when capacity is 0.
inline void copy_bounded(zelmicspi_char16 *buffer, std::size_t capacity, const zelmicspi_char16 *text) noexcept
{
    if (capacity == 0)
        return;
    std::size_t i = 0;
    for (; text[i] != 0 && i + 1 < capacity; ++i)
        buffer[i] = text[i];
    buffer[i] = 0;
}

} // namespace zelmic
