// What TraceCapture asks of the system: where the library's trace file goes,
// a private directory for it, and the library pointed there. The build picks
// trace_files_posix.cpp or trace_files_win32.cpp. Paths are UTF-8 on every
// system, so that they print and go into JSON as they are.
#pragma once

#include <string>

namespace zelmic::tool::trace_files {

// The temporary directory as the library finds it now, without a trailing
// separator unless it is a root.
std::string temp_directory();

// name inside directory.
std::string in_directory(const std::string &directory, const char *name);

// A new directory of the tool's own in the temporary directory. Throws
// std::runtime_error when it can't be made.
std::string make_private_directory();

// Runs the library's StartLogging with the temporary directory pointing at
// directory, then puts the environment back: the library reads it only at
// that moment.
void start_logging_in(const std::string &directory);

// Removes file, then directory; what is already gone is no failure.
void remove_private(const std::string &file, const std::string &directory);

} // namespace zelmic::tool::trace_files
