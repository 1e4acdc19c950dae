// Everything the library asks of the operating system. The build compiles
// exactly one implementation of this interface (platform/posix or
// platform/win32); nothing outside platform/ includes an OS header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "thread_safety.h"
#include "zelmicspi.h"

namespace zelmic::platform {

using utf16 = zelmicspi_char16;

// A re-entrant mutual-exclusion lock with an explicit lifetime, so that the
// loader's notifications (or their POSIX stand-in) decide when it exists.
// The storage is reserved here so the OS type stays out of this header.
class ZELMIC_CAPABILITY("mutex") Mutex {
public:
    void init() noexcept;
    void destroy() noexcept;
    void lock() noexcept ZELMIC_ACQUIRE() ZELMIC_NO_THREAD_SAFETY_ANALYSIS;
    void unlock() noexcept ZELMIC_RELEASE() ZELMIC_NO_THREAD_SAFETY_ANALYSIS;

private:
    alignas(16) unsigned char storage_[64];
};

// A re-entrant lock that serves its waiters in the order they arrived: a
// release offers it to the longest waiter, and a thread that asks while the
// offer is open (the one that let go, asking again) may go first, but only
// once per waiter. Lifetime as Mutex.
class ZELMIC_CAPABILITY("mutex") FairMutex {
public:
    void init() noexcept;
    void destroy() noexcept;
    void lock() noexcept ZELMIC_ACQUIRE() ZELMIC_NO_THREAD_SAFETY_ANALYSIS;
    void unlock() noexcept ZELMIC_RELEASE() ZELMIC_NO_THREAD_SAFETY_ANALYSIS;
    // Threads queued for the lock or offered it at this moment, for tests
    // and diagnostics.
    std::size_t waiters() noexcept;

private:
    alignas(16) unsigned char storage_[128];
};

// RAII holder for a Mutex or a FairMutex.
template <typename Lock>
class ZELMIC_SCOPED_CAPABILITY BasicGuard {
public:
    explicit BasicGuard(Lock &lock) noexcept ZELMIC_ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
    ~BasicGuard() ZELMIC_RELEASE() { lock_.unlock(); }
    BasicGuard(const BasicGuard &) = delete;
    BasicGuard &operator=(const BasicGuard &) = delete;

private:
    Lock &lock_;
};

using MutexGuard = BasicGuard<Mutex>;
using FairMutexGuard = BasicGuard<FairMutex>;

// Milliseconds from an arbitrary start; wraps around after 2^32 ms.
std::uint32_t tick_count_ms() noexcept;

// A file path in the system's own form: the bytes of a POSIX path as they
// are, UTF-16 on Windows. The trace keeps its file's path in this form, made
// once when logging starts, so that writing a line converts nothing and
// allocates nothing.
#ifdef _WIN32
using path_unit = wchar_t;
#else
using path_unit = char;
#endif
constexpr std::size_t file_path_capacity = ZELMICSPI_TRACE_PATH_CAPACITY; // units, terminator included

struct FilePath {
    path_unit units[file_path_capacity];
};

// The path of the file called name in the temporary directory. Returns false,
// and leaves path empty, when the directory can't be learned or the whole
// path does not fit: a path cut short would name some other file.
bool temp_file_path(const char *name, FilePath &path) noexcept;

// Delete a file; whether it existed is not reported.
void delete_file(const FilePath &path) noexcept;

// The longest line append_line takes, in bytes, its line break not counted.
constexpr std::size_t append_line_capacity = 256;

// How the file ends after append_line.
enum class FileEnd {
    unchanged,  // not opened, not ours, or not a byte written (a full disk)
    line_break, // with a whole line break: the next line starts a line
    cut,        // within a line: the write fell short
};

// Open path for appending (creating it, private to the process's user, if
// needed), write length bytes of line and a CR LF in one write, close it;
// with break_first, a CR LF before the line too, in the same write, for a
// file that ends within a line. Never blocks in the open, and holds nothing
// open across an exec. Writes nothing unless the file is a regular file of
// its own, with no other name (a link), and on POSIX owned by the effective
// user: anything else in its place may have been planted by another user.
FileEnd append_line(const FilePath &path, const char *line, std::size_t length, bool break_first) noexcept;

} // namespace zelmic::platform
