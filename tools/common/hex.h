// Bytes as people type them and as the tool prints them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelmic::tool {

// Groups of hex digits, two per byte, separated by spaces, tabs, commas,
// colons or dashes; each group may start with 0x. "01 02 0a", "01020A",
// "01:02:0A" and "0x01,0x02,0x0A" are the same three bytes. An empty text
// gives no bytes. Throws UsageError naming the group at fault.
std::vector<std::uint8_t> parse_hex(std::string_view text);

// Upper-case pairs separated by single spaces: "01 02 0A".
std::string format_hex(const std::uint8_t *data, std::size_t length);
std::string format_hex(const std::vector<std::uint8_t> &bytes);

// Lines as hexdump -C writes them: the offset, sixteen lower-case pairs in
// two groups of eight, the printable ASCII between bars; then a line with
// the length; nothing for no bytes. Unlike hexdump, repeated lines are all
// shown: a reply is short. Each line ends in a newline.
std::string format_dump(const std::uint8_t *data, std::size_t length);

} // namespace zelmic::tool
