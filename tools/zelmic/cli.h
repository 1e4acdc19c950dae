// The command line: global connection and output options, one subcommand
// per family of calls, and a help page for each.
#pragma once

#include <string>

#include "invocation.h"

namespace zelmic::tool {

struct ParseResult {
    enum class Kind { run, help, usage_error };
    Kind kind = Kind::run;
    std::string text; // the help page, or the one-line problem
    Invocation invocation;
};

ParseResult parse_command_line(int argc, const char *const *argv);

} // namespace zelmic::tool
