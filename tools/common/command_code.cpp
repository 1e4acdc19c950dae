#include "command_code.h"

#include <cctype>
#include <cstdio>

#include "echo.h"
#include "errors.h"
#include "numbers.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

struct Named {
    const char *name;
    std::uint16_t code;
};

#define ZELMIC_NAMED_CODE(code, name) {name, code},
constexpr Named named_codes[] = {ZELMICSPI_COMMAND_CODES(ZELMIC_NAMED_CODE)};
#undef ZELMIC_NAMED_CODE

bool same_name(std::string_view a, const char *b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i]))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

} // namespace

std::uint16_t parse_command_code(std::string_view text)
{
    for (const Named &named : named_codes) {
        if (same_name(text, named.name))
            return named.code;
    }
    const std::string quoted = "'" + echoed(text) + "'";
    std::int64_t value = 0;
    switch (read_number(text, 0, 0xFFFF, value)) {
    case Reading::number:
        break;
    case Reading::not_a_number:
        throw UsageError("bad command code " + quoted + " (want 0x2506, 9478 or a name such as QUENVO_O2REF)");
    case Reading::out_of_range:
        throw UsageError("command code " + quoted + " is out of range (0 to 0xFFFF)");
    }
    return static_cast<std::uint16_t>(value);
}

std::string format_command_code(std::uint16_t code)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
    return text;
}

std::string command_name(std::uint16_t code)
{
    for (const Named &named : named_codes) {
        if (named.code == code)
            return named.name;
    }
    return "";
}

} // namespace zelmic::tool
