// JSON strings are UTF-8, but paths are bytes: a TMPDIR or a device path
// may hold a byte such as Latin-1's 0xE9, which nlohmann-json refuses to
// write. Before a document is written, every byte of its strings that is
// not part of valid UTF-8 becomes the character of the same number, U+0080
// to U+00FF (its Latin-1 reading): 0xE9 is written as "é". Valid UTF-8 stays
// as it is, so a path that was UTF-8 reads exactly.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zelmic::tool {

// text as valid UTF-8, each byte outside valid UTF-8 read as Latin-1.
std::string valid_utf8(std::string_view text);

// The document with every string (object keys too) made valid_utf8.
nlohmann::ordered_json with_valid_utf8(nlohmann::ordered_json document);

} // namespace zelmic::tool
