// A CLI11 parse error as the programs say it. CLI11 words some mistakes in
// its own terms ("--usb: 1 required TEXT missing"); these read as the rest
// of the programs' messages do, and every word of the user's in them is cut
// as echo.h cuts it.
#pragma once

#include <string>
#include <string_view>

namespace CLI {
class ParseError;
}

namespace zelmic::tool {

// The one-line message for error, without the program's name.
std::string usage_message(const CLI::ParseError &error);

// A word left over once the line has parsed (CLI11's remaining()), named as
// it is echoed: "unknown option '--frob'", "unexpected argument 'frob'".
std::string unexpected_word(std::string_view word);

} // namespace zelmic::tool
