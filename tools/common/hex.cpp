#include "hex.h"

#include <cstdio>

#include "echo.h"
#include "errors.h"

namespace zelmic::tool {

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ':' || c == '-'; }

int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void parse_group(std::string_view group, std::vector<std::uint8_t> &out)
{
    std::string_view digits = group;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    const std::string quoted = "'" + echoed(group) + "'";
    if (digits.empty())
        throw UsageError("no hex digits in " + quoted);
    for (char c : digits) {
        if (digit_value(c) < 0) {
            // A control character printed as it is would garble the message.
            bool printable = static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
            throw UsageError(std::string("bad hex character ") +
                             (printable ? "'" + std::string(1, c) + "'" : "(byte " +
                                  std::to_string(static_cast<unsigned char>(c)) + ")") +
                             " in " + quoted);
        }
    }
    // An odd count could mean a missing digit at either end: refuse to guess.
    if (digits.size() % 2 != 0)
        throw UsageError("odd number of hex digits in " + quoted + " (two digits per byte)");
    for (std::size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(digit_value(digits[i]) << 4 | digit_value(digits[i + 1])));
}

} // namespace

std::vector<std::uint8_t> parse_hex(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_separator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !is_separator(text[end]))
            ++end;
        parse_group(text.substr(i, end - i), bytes);
        i = end;
    }
    return bytes;
}

std::string format_hex(const std::uint8_t *data, std::size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0)
            text.push_back(' ');
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0x0F]);
    }
    return text;
}

std::string format_hex(const std::vector<std::uint8_t> &bytes) { return format_hex(bytes.data(), bytes.size()); }

std::string format_dump(const std::uint8_t *data, std::size_t length)
{
    constexpr std::size_t per_line = 16;
    std::string text;
    if (length == 0)
        return text;
    char field[24];
    for (std::size_t offset = 0; offset < length; offset += per_line) {
        std::snprintf(field, sizeof field, "%08zx  ", offset);
        text += field;
        std::string ascii;
        for (std::size_t i = 0; i < per_line; ++i) {
            if (offset + i < length) {
                const std::uint8_t byte = data[offset + i];
                std::snprintf(field, sizeof field, "%02x ", byte);
                text += field;
                ascii.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.');
            } else {
                text += "   ";
            }
            if (i == per_line / 2 - 1)
                text.push_back(' ');
        }
        text += " |" + ascii + "|\n";
    }
    std::snprintf(field, sizeof field, "%08zx\n", length);
    return text + field;
}

} // namespace zelmic::tool
