// The words zelmic's bash completion offers that no help page lists, asked
// of the program itself so that the completion can't drift from it:
//
//   zelmic --complete-words rates    the baud rates --baud takes
//   zelmic --complete-words codes    the command names read, write,
//                                    read-write and call take
//
// One word a line. Not on any help page: only the completion asks.
#pragma once

#include <optional>
#include <string>

namespace zelmic::tool {

// The words, when the command line asks for them; nullopt otherwise. A
// list it does not know is a usage error's text, in the second member.
struct CompletionWords {
    bool known = true;
    std::string text;
};
std::optional<CompletionWords> completion_words(int argc, const char *const *argv);

} // namespace zelmic::tool
