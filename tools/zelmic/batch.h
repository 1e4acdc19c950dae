// zelmic batch: one subcommand per line of a file (or stdin) over one
// connection, identified once. Every line is checked before anything is
// opened, so that a mistake on line 9 sends nothing from lines 1 to 8.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "invocation.h"

namespace zelmic::tool {

struct BatchLine {
    std::size_t number; // in the file, from 1
    std::string text;
    CommandArgs command;
};

// The subcommands of a batch file; blank lines and lines starting with #
// are skipped. Words split at spaces; quotes ('..' or "..") keep spaces in
// one word. Throws UsageError "NAME:LINE: problem".
std::vector<BatchLine> read_batch(std::istream &in, const std::string &name);

// Runs a batch invocation; returns the exit status: 0 when every line
// succeeded, else that of the last that failed.
int run_batch(const Invocation &invocation, std::ostream &out, std::ostream &err);

} // namespace zelmic::tool
