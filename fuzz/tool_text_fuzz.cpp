// The tool's parsers of what people type: hex bytes and command codes. Each
// either refuses the text with a usage error or gives a value that prints
// and parses back to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "command_code.h"
#include "errors.h"
#include "hex.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    hex(text);
    command_code(text);
    return 0;
}
