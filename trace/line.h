// A bounded UTF-16 text buffer. Appending writes at most capacity - 1 code
// units and always leaves a terminator; what does not fit is cut off
// silently, one code unit at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace zelmic::trace {

using utf16 = platform::utf16;

template <std::size_t Capacity>
class Line {
    static_assert(Capacity >= 1, "a line needs room for its terminator");

public:
    Line() noexcept { text_[0] = 0; }

    void clear() noexcept
    {
        length_ = 0;
        text_[0] = 0;
    }

    void append(utf16 c) noexcept
    {
        if (length_ + 1 < Capacity) {
            text_[length_++] = c;
            text_[length_] = 0;
        }
    }

    void append(const utf16 *text) noexcept
    {
        for (std::size_t i = 0; text[i] != 0 && length_ + 1 < Capacity; ++i)
            append(text[i]);
    }

    void append_ascii(const char *text) noexcept
    {
        for (std::size_t i = 0; text[i] != '\0' && length_ + 1 < Capacity; ++i)
            append(static_cast<utf16>(static_cast<unsigned char>(text[i])));
    }

    const utf16 *c_str() const noexcept { return text_; }
    std::size_t length() const noexcept { return length_; }

private:
    utf16 text_[Capacity];
    std::size_t length_ = 0;
};

// Copy a terminated string into buffer of capacity code units, cut if needed
// and always terminated; nothing is written when capacity is 0.
void copy_bounded(utf16 *buffer, std::size_t capacity, const utf16 *text) noexcept;

} // namespace zelmic::trace
