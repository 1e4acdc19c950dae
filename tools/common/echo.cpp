#include "echo.h"

namespace zelmic::tool {

namespace {

bool continues_a_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string echoed(std::string_view word)
{
    if (word.size() <= echoed_word_limit)
        return std::string(word);
    std::size_t cut = echoed_word_limit;
    while (cut > 0 && continues_a_character(word[cut]))
        --cut;
    return std::string(word.substr(0, cut)) + "...";
}

std::string with_words_echoed(std::string_view text)
{
    std::string shown;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        shown += echoed(text.substr(start, end - start));
        if (end < text.size())
            shown.push_back(' ');
        start = end + 1;
    }
    return shown;
}

} // namespace zelmic::tool
