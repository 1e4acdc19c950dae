#include "trace/trace.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <type_traits>

#include "trace_texts.h"
#include "zelmicspi.h"

namespace zelmic::trace {

namespace {

using trace_text::bytes_per_line;

// The trace state is shared by all threads. Its locks are the trace's own
// and never the exchange lock, so tracing from inside an exchange can't
// deadlock against a command call. file_lock keeps the path, the switch and
// the file's lines in order; the last line has a lock of its own, held only
// for a copy of a line at most, so that every line need not pay for a
// mutex while the file is off. No code holds one of the two while it takes
// the other; only the fork handlers hold both, taken file_lock first.
platform::Mutex file_lock;
platform::FilePath trace_path ZELMIC_GUARDED_BY(file_lock); // empty: no file
// The file ends within a line: a write fell short (a full disk) and no line
// has ended since. The next line written starts with a line break of its
// own, so that no reader takes the cut line and that one for one line.
bool file_cut ZELMIC_GUARDED_BY(file_lock) = false;

class ZELMIC_CAPABILITY("mutex") SpinLock {
public:
    void lock() noexcept ZELMIC_ACQUIRE()
    {
        while (taken_.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() noexcept ZELMIC_RELEASE() { taken_.clear(std::memory_order_release); }

private:
    std::atomic_flag taken_ = ATOMIC_FLAG_INIT;
};

SpinLock last_lock;
using LastGuard = platform::BasicGuard<SpinLock>;
// Written under file_lock; read without it only to decide whether the
// lines before a call's last can be seen at all.
std::atomic<bool> logging_on{false};
std::atomic<void *> callback_slot{nullptr};

// The trace file is 8-bit text: a character outside ASCII (a surrogate pair
// counts as one character) is written as '?'.
std::size_t to_8bit(const utf16 *text, char *out) noexcept
{
    std::size_t n = 0;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        auto unit = static_cast<std::uint16_t>(text[i]);
        if (unit < 0x80) {
            out[n++] = static_cast<char>(unit);
            continue;
        }
        out[n++] = '?';
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        auto next = static_cast<std::uint16_t>(text[i + 1]);
        if (high && next >= 0xDC00 && next <= 0xDFFF)
            ++i;
    }
    return n;
}

// Copy a terminated string into buffer of capacity code units, cut if needed
// and always terminated, so that no copy ever writes past a caller's buffer;
// nothing is written when capacity is 0.
void copy_bounded(utf16 *buffer, std::size_t capacity, const utf16 *text) noexcept
{
    if (capacity == 0)
        return;
    std::size_t i = 0;
    for (; text[i] != 0 && i + 1 < capacity; ++i)
        buffer[i] = text[i];
    buffer[i] = 0;
}

template <typename Char>
void start_line(Line<line_capacity> &line, const Char *prefix) noexcept
{
    line.clear();
    if (prefix != nullptr) {
        line.append(prefix);
        line.append(static_cast<utf16>(' '));
    }
}

void append_bytes(Line<line_capacity> &line, const std::uint8_t *data, std::uint32_t count) noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        line.append_hex_byte(data[i]);
}

// Decimal digits of value, terminated, into the end of digits; returns
// where they start.
char *to_decimal(std::uint32_t value, char (&digits)[11]) noexcept
{
    char *p = digits + sizeof digits;
    *--p = '\0';
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return p;
}

// A message, bounded as a message is, and the line's space after it. The
// text between fields is copied a run at a time.
void build_message(Line<line_capacity> &line, const char *format, const std::uint32_t *args, int count) noexcept
{
    constexpr std::size_t message_length = message_capacity - 1;
    line.clear();
    int next = 0;
    const char *run = format;
    for (const char *p = format;; ++p) {
        const bool field = p[0] == '%' && p[1] == 'u' && next < count;
        if (!field && *p != '\0')
            continue;
        line.append(run, std::min<std::size_t>(static_cast<std::size_t>(p - run), message_length - line.length()));
        if (!field)
            break;
        char digits[11];
        line.append(to_decimal(args[next++], digits), message_length - line.length());
        run = p + 2;
        ++p;
    }
    line.append(static_cast<utf16>(' '));
}

// The last line. While the file is off, each line replaces the one before
// unseen unless an application asks for it, so the library's own lines
// (whose prefixes and message texts are its own constants) are kept as what
// they are built from, and built, by the same code as any line, only when
// asked for. Lines of applications, and every line while the file is on,
// are kept as text.
struct LastLine {
    enum class Form { text, bytes, message };
    Form form = Form::text;
    utf16 text[line_capacity] = {};
    const char *prefix = nullptr; // bytes: the library's prefix; message: its text
    std::uint8_t bytes[bytes_per_line] = {};
    std::uint32_t args[2] = {};
    std::uint32_t count = 0; // bytes, or message arguments

    void build(Line<line_capacity> &line) const noexcept
    {
        if (form == Form::bytes) {
            start_line(line, prefix);
            append_bytes(line, bytes, count);
        } else {
            build_message(line, prefix, args, static_cast<int>(count));
        }
    }
};

LastLine last ZELMIC_GUARDED_BY(last_lock);

void emit(Line<line_capacity> &line) noexcept
{
    const utf16 *text = line.c_str();
    {
        LastGuard guard(last_lock);
        last.form = LastLine::Form::text;
        std::memcpy(last.text, text, (line.length() + 1) * sizeof(utf16));
    }
    if (!logging_on.load(std::memory_order_relaxed))
        return;
    static_assert(line_capacity <= platform::append_line_capacity);
    char narrow[line_capacity];
    std::size_t length = to_8bit(text, narrow);
    platform::MutexGuard guard(file_lock);
    if (trace_path.units[0] == 0)
        return;
    // A file that can't be opened, or is not ours, loses the line without a
    // report: the trace has nowhere to report its own failures.
    switch (platform::append_line(trace_path, narrow, length, file_cut)) {
    case platform::FileEnd::unchanged:
        break;
    case platform::FileEnd::line_break:
        file_cut = false;
        break;
    case platform::FileEnd::cut:
        file_cut = true;
        break;
    }
}

// Keep one of the library's own lines unbuilt, unless the file has been
// switched on meanwhile: then false, and the line is to be built and emitted.
bool defer(LastLine::Form form, const char *prefix, const std::uint8_t *bytes, const std::uint32_t *args,
           std::uint32_t count) noexcept
{
    LastGuard guard(last_lock);
    // Logging is switched on under file_lock and never off: seen on here,
    // the line goes to the file; seen off, it was emitted before the switch.
    if (logging_on.load(std::memory_order_relaxed))
        return false;
    last.form = form;
    last.prefix = prefix;
    // At most ten bytes or two arguments: copied in place, not by a call.
    if (bytes != nullptr)
        for (std::uint32_t i = 0; i < count; ++i)
            last.bytes[i] = bytes[i];
    if (args != nullptr)
        for (std::uint32_t i = 0; i < count; ++i)
            last.args[i] = args[i];
    last.count = count;
    return true;
}

// Lines of the library's own (ASCII prefixes) and of applications (UTF-16
// prefixes) are built alike, straight from the prefix as given. Every line
// of a call begins with the same prefix, so it is built once and each line
// goes back to it. With the file off, only the call's last line stays in
// view (each line replaces the one before in the last-line buffer), so the
// ones before it are not built at all: a long reply would otherwise spend
// nearly all its time on lines nobody can read.
template <typename Char>
void emit_lines(const Char *prefix, const std::uint8_t *data, std::uint32_t length) noexcept
{
    if (data == nullptr)
        length = 0;
    std::uint32_t first_on_line = 0;
    if (!logging_on.load(std::memory_order_relaxed)) {
        if (length > 0)
            first_on_line = (length - 1) / bytes_per_line * bytes_per_line;
        if constexpr (std::is_same_v<Char, char>) {
            if (defer(LastLine::Form::bytes, prefix, data + first_on_line, nullptr, length - first_on_line))
                return;
        }
    }
    Line<line_capacity> line;
    start_line(line, prefix);
    const std::size_t prefix_end = line.length();
    for (;;) {
        const std::uint32_t end = length - first_on_line > bytes_per_line ? first_on_line + bytes_per_line : length;
        line.cut_to(prefix_end);
        append_bytes(line, data + first_on_line, end - first_on_line);
        emit(line);
        if (end == length)
            return;
        first_on_line = end;
    }
}

void emit_message(const char *format, const std::uint32_t *args, int count) noexcept
{
    if (!logging_on.load(std::memory_order_relaxed) &&
        defer(LastLine::Form::message, format, nullptr, args, static_cast<std::uint32_t>(count)))
        return;
    Line<line_capacity> line;
    build_message(line, format, args, count);
    emit(line);
}

} // namespace

// Before any call can run, so with no lock.
void on_load() noexcept ZELMIC_NO_THREAD_SAFETY_ANALYSIS
{
    file_lock.init();
    last = LastLine{};
    trace_path.units[0] = 0;
    file_cut = false;
    logging_on = false;
    callback_slot.store(nullptr);
}

void on_unload() noexcept { file_lock.destroy(); }

// Both are held for a copy or an append at most, so fork() waits little
// for them, and the child's copy of the path and the last line is whole.
void before_fork() noexcept ZELMIC_ACQUIRE(file_lock, last_lock)
{
    file_lock.lock();
    last_lock.lock();
}

void after_fork_in_parent() noexcept ZELMIC_RELEASE(file_lock, last_lock)
{
    last_lock.unlock();
    file_lock.unlock();
}

// file_lock is made anew, not unlocked: a re-entrant POSIX mutex knows its
// owner by the kernel's thread id, which the child's one thread does not
// share with the forking thread, so the child could not unlock it. The
// analysis can't see the new lock as a release of the old.
void after_fork_in_child() noexcept ZELMIC_NO_THREAD_SAFETY_ANALYSIS
{
    last_lock.unlock();
    file_lock.init();
}

void log_data(const utf16 *prefix, const std::uint8_t *data, std::uint32_t length) noexcept
{
    emit_lines(prefix, data, length);
}

void log(const char *prefix, const std::uint8_t *data, std::uint32_t length) noexcept
{
    emit_lines(prefix, data, length);
}

void message(const char *text, std::uint32_t first) noexcept
{
    const std::uint32_t args[] = {first};
    emit_message(text, args, 1);
}

void message(const char *text, std::uint32_t first, std::uint32_t second) noexcept
{
    const std::uint32_t args[] = {first, second};
    emit_message(text, args, 2);
}

void start_logging() noexcept
{
    platform::MutexGuard guard(file_lock);
    // A directory too long for the file name gets no file at all, rather
    // than a cut path that would name, delete and write some other file.
    if (platform::temp_file_path(ZELMICSPI_TRACE_FILE_NAME, trace_path))
        platform::delete_file(trace_path);
    file_cut = false; // a new file, or none
    logging_on.store(true);
}

void copy_last_line(utf16 *buffer, std::uint32_t bufferBytes) noexcept
{
    if (bufferBytes < 2)
        return;
    LastGuard guard(last_lock);
    if (last.form == LastLine::Form::text) {
        copy_bounded(buffer, bufferBytes / 2, last.text);
        return;
    }
    Line<line_capacity> line;
    last.build(line);
    copy_bounded(buffer, bufferBytes / 2, line.c_str());
}

void set_callback(void *callback) noexcept { callback_slot.store(callback); }

} // namespace zelmic::trace
