// The diagnostic trace: trace lines, the last-line buffer and the trace file.
// Every layer writes its lines through these calls; none of them throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trace/line.h"

namespace zelmic::trace {

// Capacities in UTF-16 code units, terminator included.
constexpr std::size_t line_capacity = 256;
constexpr std::size_t message_capacity = 128;

// Process lifetime of the trace state, from the process layer's load and unload.
void on_load() noexcept;
void on_unload() noexcept;

// Around fork(), from the process layer's handlers: before it, take the
// trace's locks, so that no other thread is half-way through the path, the
// last line or an append; after it, let them go (the child has none of the
// threads that were waiting for them).
void before_fork() noexcept;
void after_fork_in_parent() noexcept;
void after_fork_in_child() noexcept;

// Emit lines: the prefix (or none when null) and a space, then each byte as
// two hex digits and a space, at most 10 bytes a line. Always emits a line.
void log_data(const utf16 *prefix, const std::uint8_t *data, std::uint32_t length) noexcept;

// log_data with an ASCII prefix, for the library's own lines: the prefix is
// one of the library's constants, since the last line may be built from it
// later.
void log(const char *prefix, const std::uint8_t *data = nullptr, std::uint32_t length = 0) noexcept;

// Format a message, replacing each "%u" by the next argument in unsigned
// decimal, into at most 127 characters, and emit it as a line with no bytes.
// The format is one of the library's constants, as log's prefix is.
void message(const char *format, std::uint32_t first) noexcept;
void message(const char *format, std::uint32_t first, std::uint32_t second) noexcept;

// Start the trace file afresh and switch file logging on; with no room for
// the file's path, switch it on with no file.
void start_logging() noexcept;

// Copy the last line into buffer (bufferBytes / 2 code units); nothing below 2 bytes.
void copy_last_line(utf16 *buffer, std::uint32_t bufferBytes) noexcept;

// Store the application's callback value; the library never calls it.
void set_callback(void *callback) noexcept;

} // namespace zelmic::trace
