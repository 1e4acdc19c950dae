#include "number_checks.h"

#include <string>

#include "numbers.h"

namespace zelmic::tool {

CLI::Validator whole_number(std::int64_t least, std::int64_t most)
{
    return CLI::Validator(
        [least, most](std::string &text) -> std::string {
            std::int64_t value = 0;
            std::string error = checked_number(text, least, most, value);
            if (error.empty())
                text = std::to_string(value);
            return error;
        },
        "NUMBER in [" + std::to_string(least) + " to " + std::to_string(most) + "]");
}

CLI::Validator baud_rate()
{
    return CLI::Validator(
        [](std::string &text) -> std::string {
            std::uint32_t baud = 0;
            std::string error = checked_baud_rate(text, baud);
            if (error.empty())
                text = std::to_string(baud);
            return error;
        },
        "RATE");
}

} // namespace zelmic::tool
