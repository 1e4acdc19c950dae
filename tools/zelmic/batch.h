// zelmic batch: one subcommand per line of a file (or stdin) over one
// connection, identified once. Every line is checked before anything is
// opened, so that a mistake on line 9 sends nothing from lines 1 to 8.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "input_file.h"
#include "invocation.h"

namespace zelmic::tool {

struct BatchLine {
    std::size_t number; // in the file, from 1
    std::string text;
    CommandArgs command;
};

// A batch line is a command line: far shorter than this. A file that is not
// a batch (a binary, /dev/zero) is refused at its first line this long
// rather than read into memory whole.
constexpr std::size_t max_batch_line_bytes = 64 * 1024;

// The subcommands of a batch file; blank lines and # comments (a word
// that starts with # outside quotes, and the rest of its line) are skipped. Words split at spaces; quotes ('..' or "..") keep spaces in
// one word. A line longer than max_batch_line_bytes (its line end not
// counted) or holding a NUL byte is refused: a NUL would end the word there
// and the rest of it would go unseen. Throws UsageError "NAME:LINE:
// problem", and InputError when the file can't be read.
std::vector<BatchLine> read_batch(InputFile &in);

// Runs a batch invocation; returns the exit status: 0 when every line
// succeeded, else that of the last that failed.
int run_batch(const Invocation &invocation, std::ostream &out, std::ostream &err);

} // namespace zelmic::tool
