#include "usage_message.h"

#include <cctype>
#include <string_view>

#include <CLI/CLI.hpp>

#include "echo.h"

namespace zelmic::tool {

namespace {

bool ends_with(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "--ident" of "--ident: 1 required UINT missing", CLI11's words for an
// option whose value did not follow it; "" for any other message.
std::string_view option_without_value(std::string_view text)
{
    const std::size_t colon = text.find(": ");
    if (colon == std::string_view::npos || !ends_with(text, " missing"))
        return {};
    std::string_view rest = text.substr(colon + 2);
    std::size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])) != 0)
        ++digits;
    if (digits == 0 || rest.substr(digits).rfind(" required ", 0) != 0)
        return {};
    return text.substr(0, colon);
}

// "--verbose" of "verbose was given a disallowed flag override": a flag
// that takes no value was given one (--verbose=yes). CLI11 names the flag
// without its dashes there.
std::string flag_given_a_value(std::string_view text)
{
    constexpr std::string_view overridden = " was given a disallowed flag override";
    if (!ends_with(text, overridden))
        return {};
    const std::string_view name = text.substr(0, text.size() - overridden.size());
    if (name.empty() || name.find(' ') != std::string_view::npos)
        return {};
    if (name[0] == '-')
        return std::string(name);
    return (name.size() == 1 ? "-" : "--") + std::string(name);
}

} // namespace

std::string usage_message(const CLI::ParseError &error)
{
    const std::string_view text = error.what();
    // The number checks word their own message, and cut the word themselves.
    if (dynamic_cast<const CLI::ValidationError *>(&error) != nullptr)
        return std::string(text);
    if (const std::string_view name = option_without_value(text); !name.empty())
        return echoed(name) + " needs a value";
    if (const std::string name = flag_given_a_value(text); !name.empty())
        return echoed(name) + " takes no value";
    return with_words_echoed(text);
}

std::string unexpected_word(std::string_view word)
{
    const bool option = !word.empty() && word[0] == '-';
    return std::string(option ? "unknown option '" : "unexpected argument '") + echoed(word) + "'";
}

} // namespace zelmic::tool
