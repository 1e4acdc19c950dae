#include "trace/trace.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zelmic::trace {

namespace {

// The trace state is shared by all threads: the last-line buffer, the path
// and the switch are only touched under trace_lock, which is the trace's own
// and never the exchange lock, so tracing from inside an exchange can't
// deadlock against a command call.
platform::Mutex trace_lock;
utf16 last_line[line_capacity];
utf16 trace_path[path_capacity];
// Written under trace_lock; read without it only to decide whether the
// lines before a call's last can be seen at all.
std::atomic<bool> logging_on{false};
std::atomic<void *> callback_slot{nullptr};

constexpr char trace_file_name[] = "zelmicLog.txt";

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

void emit(Line<line_capacity> &line) noexcept
{
    const utf16 *text = line.c_str();
    platform::MutexGuard guard(trace_lock);
    std::memcpy(last_line, text, (line.length() + 1) * sizeof(utf16));
    if (!logging_on.load(std::memory_order_relaxed))
        return;
    char narrow[line_capacity];
    std::size_t length = to_8bit(last_line, narrow);
    // A file that can't be opened loses the line without a report: the
    // trace has nowhere to report its own failures.
    (void)platform::append_line(trace_path, narrow, length);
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
    Line<line_capacity> line;
    start_line(line, prefix);
    if (data == nullptr || length == 0) {
        emit(line);
        return;
    }
    const std::size_t prefix_end = line.length();
    std::uint32_t first_on_line = 0;
    if (!logging_on.load(std::memory_order_relaxed))
        first_on_line = (length - 1) / bytes_per_line * bytes_per_line;
    for (;;) {
        const std::uint32_t end = length - first_on_line > bytes_per_line ? first_on_line + bytes_per_line : length;
        line.cut_to(prefix_end);
        for (std::uint32_t i = first_on_line; i < end; ++i)
            line.append_hex_byte(data[i]);
        emit(line);
        if (end == length)
            return;
        first_on_line = end;
    }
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

// The message goes straight into its line, bounded as a message is, and
// the line's space follows it. The text between fields is copied a run at a
// time.
void emit_message(const char *format, const std::uint32_t *args, int count) noexcept
{
    constexpr std::size_t message_length = message_capacity - 1;
    Line<line_capacity> line;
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
        char *first = to_decimal(args[next++], digits);
        line.append(first, message_length - line.length());
        run = p + 2;
        ++p;
    }
    line.append(static_cast<utf16>(' '));
    emit(line);
}

} // namespace

void on_load() noexcept
{
    trace_lock.init();
    last_line[0] = 0;
    trace_path[0] = 0;
    logging_on = false;
    callback_slot.store(nullptr);
}

void on_unload() noexcept { trace_lock.destroy(); }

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
    platform::MutexGuard guard(trace_lock);
    // Whatever the platform leaves in the buffer is the directory: the file
    // name is appended to it as it stands.
    platform::temp_directory(trace_path, path_capacity);
    Line<path_capacity> path;
    path.append(trace_path);
    path.append(trace_file_name);
    copy_bounded(trace_path, path_capacity, path.c_str());
    platform::delete_file(trace_path);
    logging_on.store(true);
}

void copy_last_line(utf16 *buffer, std::uint32_t bufferBytes) noexcept
{
    if (bufferBytes < 2)
        return;
    platform::MutexGuard guard(trace_lock);
    copy_bounded(buffer, bufferBytes / 2, last_line);
}

void set_callback(void *callback) noexcept { callback_slot.store(callback); }

} // namespace zelmic::trace
