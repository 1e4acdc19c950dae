// The tool's parsers of what people type: hex bytes, command codes and
// numbers (zelmic-sim's too). Each either refuses the text or gives a value
// that prints and parses back to itself.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "command_code.h"
#include "errors.h"
#include "hex.h"
#include "numbers.h"

namespace tool = zelmic::tool;

namespace {

void hex(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = tool::parse_hex(text);
    } catch (const tool::UsageError &) {
        return;
    }
    FUZZ_CHECK(bytes.size() <= text.size() / 2);
    const std::string printed = tool::format_hex(bytes);
    FUZZ_CHECK(tool::parse_hex(printed) == bytes);
}

void command_code(std::string_view text)
{
    std::uint16_t code = 0;
    try {
        code = tool::parse_command_code(text);
    } catch (const tool::UsageError &) {
        return;
    }
    FUZZ_CHECK(tool::parse_command_code(tool::format_command_code(code)) == code);
    const std::string name = tool::command_name(code);
    if (!name.empty())
        FUZZ_CHECK(tool::parse_command_code(name) == code);
}

// Over the whole 64-bit range and a narrow one: a number read is within
// the range and reads back from its decimal form.
void number(std::string_view text)
{
    constexpr std::int64_t ranges[][2] = {
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
        {1, 3600000},
    };
    for (const auto &range : ranges) {
        std::int64_t value = 0;
        if (tool::read_number(text, range[0], range[1], value) != tool::Reading::number)
            continue;
        FUZZ_CHECK(value >= range[0] && value <= range[1]);
        std::int64_t again = 0;
        FUZZ_CHECK(tool::read_number(std::to_string(value), range[0], range[1], again) == tool::Reading::number);
        FUZZ_CHECK(again == value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    hex(text);
    command_code(text);
    number(text);
    return 0;
}
