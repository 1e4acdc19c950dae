#include "number_checks.h"

#include <string>

#include "baud_rates.h"

namespace zelmic::tool {

namespace {

// Digits only, and at most ten of them, so the value fits in 64 bits.
bool read_number(const std::string &text, std::uint64_t &value)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    return true;
}

std::string rates()
{
    std::string text;
    for (std::uint32_t rate : quenvo::baud_rates)
        text += (text.empty() ? "" : " ") + std::to_string(rate);
    return text;
}

} // namespace

CLI::Validator whole_number(std::uint32_t least, std::uint32_t most)
{
    const std::string range = std::to_string(least) + " to " + std::to_string(most);
    return CLI::Validator(
        [least, most, range](std::string &text) -> std::string {
            std::uint64_t value = 0;
            if (!read_number(text, value))
                return "'" + text + "' is not a number (" + range + ")";
            if (value < least || value > most)
                return text + " is out of range (" + range + ")";
            return "";
        },
        "NUMBER in [" + range + "]");
}

CLI::Validator baud_rate()
{
    return CLI::Validator(
        [](std::string &text) -> std::string {
            std::uint64_t value = 0;
            if (!read_number(text, value))
                return "'" + text + "' is not a number; the supported rates: " + rates();
            if (value > UINT32_MAX || !quenvo::is_supported_baud(static_cast<std::uint32_t>(value)))
                return text + " is not a supported rate; the supported rates: " + rates();
            return "";
        },
        "RATE");
}

} // namespace zelmic::tool
