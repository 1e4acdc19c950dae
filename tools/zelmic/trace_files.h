// What TraceCapture asks of the system: where the library's trace file goes,
// whether the library will be able to write it, a private directory for it,
// and the library pointed there. The build picks trace_files_posix.cpp or
// trace_files_win32.cpp. The tool creates no trace file and opens none for
// writing: the library makes it, with its own care (mode, links).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "zelmicspi.h"

namespace zelmic::tool::trace_files {

// The temporary directory as the library finds it now, without a trailing
// separator unless it is a root; for messages.
std::string temp_directory();

// The longest path of a trace file the library keeps, in bytes on POSIX and
// UTF-16 code units on Windows.
inline constexpr std::size_t longest_path = ZELMICSPI_TRACE_PATH_CAPACITY - 1;

// The path of the library's trace file for the environment as it is now,
// by the library's own rule (src/platform/*/temp_file_path.cpp): none when
// the library would keep no file (the path does not fit). On POSIX the
// path's bytes as they are; on Windows UTF-8.
std::optional<std::string> library_file_path();

// Whether the library, once logging has started (which deletes the file),
// can write file: the file is missing and its directory takes new files, or
// it is a regular file of the user's own that may be written. Creates
// nothing.
bool library_can_write(const std::string &file);

// A new directory of the tool's own in the temporary directory. Throws
// std::runtime_error when it can't be made.
std::string make_private_directory();

// Runs the library's StartLogging with the temporary directory pointing at
// directory, then puts the environment back: the library reads it only at
// that moment. Returns the trace file's path there, as library_file_path.
std::optional<std::string> start_logging_in(const std::string &directory);

// Removes file (when there is one), then directory; what is already gone is
// no failure.
void remove_private(const std::optional<std::string> &file, const std::string &directory);

} // namespace zelmic::tool::trace_files
