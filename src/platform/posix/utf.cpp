#include "platform/posix/utf.h"

#include <cstdint>

namespace zelmic::platform {

namespace {
constexpr char32_t replacement = 0xFFFD;

void append_utf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decode one character from UTF-8 at text[i]; advances i.
char32_t decode_utf8(const unsigned char *text, std::size_t &i) noexcept
{
    unsigned char lead = text[i++];
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return replacement;
    }
    for (int k = 0; k < extra; ++k) {
        if ((text[i] & 0xC0) != 0x80)
            return replacement;
        c = (c << 6) | (text[i++] & 0x3F);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return replacement;
    return c;
}
} // namespace

std::string to_utf8(const utf16 *text)
{
    std::string out;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        char32_t c = static_cast<std::uint16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF) {
            char32_t low = static_cast<std::uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                c = replacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = replacement;
        }
        append_utf8(out, c);
    }
    return out;
}

void to_utf16(const char *text, utf16 *buffer, std::size_t capacity) noexcept
{
    if (capacity == 0)
        return;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    std::size_t out = 0;
    std::size_t i = 0;
    while (bytes[i] != 0) {
        char32_t c = decode_utf8(bytes, i);
        std::size_t units = c >= 0x10000 ? 2 : 1;
        if (out + units > capacity - 1)
            break;
        if (units == 2) {
            c -= 0x10000;
            buffer[out++] = static_cast<utf16>(0xD800 + (c >> 10));
            buffer[out++] = static_cast<utf16>(0xDC00 + (c & 0x3FF));
        } else {
            buffer[out++] = static_cast<utf16>(c);
        }
    }
    buffer[out] = 0;
}

} // namespace zelmic::platform
