/*
 * Answers only when exactly two arguments follow the program name. The words come from expanding
 * the libraries' own list macros, so an entry added there turns up here unprompted.
 */
#include "completion_words.h"

#include <cstring>

#include "quenvo.h"
#include "zelmicspi.h"

namespace zelmic::tool {

std::optional<CompletionWords> completion_words(int argc, const char *const *argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--complete-words") != 0)
        return std::nullopt;
    CompletionWords words;
    if (std::strcmp(argv[2], "rates") == 0) {
#define ZELMIC_RATE_LINE(rate) words.text += #rate "\n";
        QUENVO_BAUD_RATES(ZELMIC_RATE_LINE)
#undef ZELMIC_RATE_LINE
    } else if (std::strcmp(argv[2], "codes") == 0) {
// The name must be a string literal, because it is joined to the newline at compile time.
#define ZELMIC_CODE_LINE(code, name) words.text += name "\n";
        ZELMICSPI_COMMAND_CODES(ZELMIC_CODE_LINE)
#undef ZELMIC_CODE_LINE
    } else {
        words.known = false;
        words.text = "--complete-words: rates or codes";
    }
    return words;
}

} // namespace zelmic::tool
