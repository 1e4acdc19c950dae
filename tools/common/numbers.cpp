#include "numbers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "echo.h"
#include "quenvo.h"

namespace zelmic::tool {

namespace {

int digit_in_base(char c, unsigned base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

std::string range_of(std::int64_t least, std::int64_t most)
{
    return std::to_string(least) + " to " + std::to_string(most);
}

#define ZELMIC_RATE_VALUE(rate) rate,
constexpr std::uint32_t baud_rates[] = {QUENVO_BAUD_RATES(ZELMIC_RATE_VALUE)};
#undef ZELMIC_RATE_VALUE

std::string rates()
{
    std::string text;
    for (std::uint32_t rate : baud_rates)
        text += (text.empty() ? "" : " ") + std::to_string(rate);
    return text;
}

} // namespace

Reading read_number(std::string_view text, std::int64_t least, std::int64_t most, std::int64_t &value)
{
    const bool negative = least < 0 && !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    unsigned base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return Reading::not_a_number;
    for (char c : text) {
        if (digit_in_base(c, base) < 0)
            return Reading::not_a_number;
    }
    // Only whole digits get this far, so a number too long for 64 bits is
    // out of range rather than not a number.
    constexpr std::uint64_t limit = std::uint64_t{1} << 63; // -INT64_MIN
    std::uint64_t magnitude = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(digit_in_base(c, base));
        if (magnitude > (limit - digit) / base)
            return Reading::out_of_range;
        magnitude = magnitude * base + digit;
    }
    if (!negative && magnitude == limit)
        return Reading::out_of_range;
    const std::int64_t number =
        negative ? -static_cast<std::int64_t>(magnitude - 1) - 1 : static_cast<std::int64_t>(magnitude);
    if (number < least || number > most)
        return Reading::out_of_range;
    value = number;
    return Reading::number;
}

std::string checked_number(std::string_view text, std::int64_t least, std::int64_t most, std::int64_t &value)
{
    switch (read_number(text, least, most, value)) {
    case Reading::number:
        return "";
    case Reading::not_a_number:
        return "'" + echoed(text) + "' is not a number (" + range_of(least, most) + ")";
    case Reading::out_of_range:
        break;
    }
    return echoed(text) + " is out of range (" + range_of(least, most) + ")";
}

std::string checked_baud_rate(std::string_view text, std::uint32_t &baud)
{
    std::int64_t value = 0;
    const Reading reading = read_number(text, 0, std::numeric_limits<std::uint32_t>::max(), value);
    if (reading == Reading::not_a_number)
        return "'" + echoed(text) + "' is not a number; the supported rates: " + rates();
    const bool offered = std::find(std::begin(baud_rates), std::end(baud_rates), static_cast<std::uint32_t>(value)) !=
                         std::end(baud_rates);
    if (reading == Reading::out_of_range || !offered)
        return echoed(text) + " is not a supported rate; the supported rates: " + rates();
    baud = static_cast<std::uint32_t>(value);
    return "";
}

} // namespace zelmic::tool
