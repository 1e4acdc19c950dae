// A bounded UTF-16 text buffer. Appending writes at most capacity - 1 code
// units; what does not fit is cut off silently, one code unit at a time.
// The terminator is written when the text is taken, not on every append:
// lines are built on every exchange, so the hot path stays short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/platform.h"

namespace zelmic::trace {

using utf16 = platform::utf16;

// "HH " for every byte value, so a byte goes into a line as one piece.
struct HexPieces {
    utf16 piece[256][3];
};

constexpr HexPieces make_hex_pieces() noexcept
{
    constexpr char digits[] = "0123456789ABCDEF";
    HexPieces table{};
    for (int b = 0; b < 256; ++b) {
        table.piece[b][0] = static_cast<utf16>(digits[b >> 4]);
        table.piece[b][1] = static_cast<utf16>(digits[b & 0x0F]);
        table.piece[b][2] = static_cast<utf16>(' ');
    }
    return table;
}

inline constexpr HexPieces hex_pieces = make_hex_pieces();

template <std::size_t Capacity>
class Line {
    static_assert(Capacity >= 1, "a line needs room for its terminator");

public:
    void clear() noexcept { length_ = 0; }

    void append(utf16 c) noexcept
    {
        if (length_ + 1 < Capacity)
            text_[length_++] = c;
    }

    // A terminated string of UTF-16 code units or of ASCII characters.
    template <typename Char>
    void append(const Char *text) noexcept
    {
        append(text, static_cast<std::size_t>(-1));
    }

    // At most count units of text, fewer if it ends first.
    template <typename Char>
    void append(const Char *text, std::size_t count) noexcept
    {
        using Unit = std::make_unsigned_t<Char>;
        // Locals, not members, in the loop: the stores to the line can't
        // then make the compiler reload the length on every unit.
        const std::size_t room = Capacity - 1 - length_;
        const std::size_t limit = count < room ? count : room;
        utf16 *out = text_ + length_;
        std::size_t n = 0;
        for (; n < limit && text[n] != 0; ++n)
            out[n] = static_cast<utf16>(static_cast<Unit>(text[n]));
        length_ += n;
    }

    // Two uppercase hex digits and a space, as much of it as fits.
    void append_hex_byte(std::uint8_t byte) noexcept
    {
        const utf16 *piece = hex_pieces.piece[byte];
        if (length_ + 3 < Capacity) {
            text_[length_] = piece[0];
            text_[length_ + 1] = piece[1];
            text_[length_ + 2] = piece[2];
            length_ += 3;
            return;
        }
        for (int k = 0; k < 3; ++k)
            append(piece[k]);
    }

    // Back to the first length units, dropping what came after them: every
    // line of a call starts with the same prefix, built once.
    void cut_to(std::size_t length) noexcept
    {
        if (length < length_)
            length_ = length;
    }

    // The text, terminated.
    const utf16 *c_str() noexcept
    {
        text_[length_] = 0;
        return text_;
    }
    std::size_t length() const noexcept { return length_; }

private:
    utf16 text_[Capacity];
    std::size_t length_ = 0;
};

} // namespace zelmic::trace
