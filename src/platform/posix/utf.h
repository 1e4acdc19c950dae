// UTF-8 <-> UTF-16 for file paths: the library's paths are UTF-16, POSIX
// file names are bytes, taken as UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace zelmic::platform {

// Convert a terminated UTF-16 string to UTF-8. Unpaired surrogates become U+FFFD.
std::string to_utf8(const utf16 *text);

// Convert UTF-8 into buffer (capacity in code units, always terminated).
// Stops before a character that does not fit whole. Invalid bytes become U+FFFD.
void to_utf16(const char *text, utf16 *buffer, std::size_t capacity) noexcept;

} // namespace zelmic::platform
