#include "trace/line.h"

namespace zelmic::trace {

void copy_bounded(utf16 *buffer, std::size_t capacity, const utf16 *text) noexcept
{
    if (capacity == 0)
        return;
    std::size_t i = 0;
    for (; text[i] != 0 && i + 1 < capacity; ++i)
        buffer[i] = text[i];
    buffer[i] = 0;
}

} // namespace zelmic::trace
