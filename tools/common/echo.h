// A word the user typed, as an error message repeats it. A message names
// the word so that it can be found; a whole megabyte of it would bury the
// message, so a long word is cut, marked with ASCII dots (any terminal shows
// them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmic::tool {

constexpr std::size_t echoed_word_limit = 40;

// word, or its first echoed_word_limit bytes (fewer where a UTF-8 character
// would be split) and "...".
std::string echoed(std::string_view word);

// text with each of its words (runs of anything but spaces) echoed: for a
// message that quotes the user's words among its own, such as a parser's.
std::string with_words_echoed(std::string_view text);

} // namespace zelmic::tool
