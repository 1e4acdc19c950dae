// zelmic-sim's command line, built from the table of flags (flags.h): the
// help page, each flag's value, and the flags that don't go together.
#pragma once

#include <string>

#include "flags.h"

namespace zelmic::sim {

struct CommandLine {
    enum class Kind { serve, help, usage_error };
    Kind kind = Kind::serve;
    std::string text; // the help page or version for stdout, or the one-line problem
    Settings settings;
};

CommandLine parse_command_line(int argc, const char *const *argv);

} // namespace zelmic::sim
