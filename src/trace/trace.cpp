#include "trace/trace.h"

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
bool logging_on = false;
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

template <std::size_t Capacity>
void emit(Line<Capacity> &line) noexcept
{
    static_assert(Capacity <= line_capacity, "a line never exceeds the last-line buffer");
    const utf16 *text = line.c_str();
    platform::MutexGuard guard(trace_lock);
    std::memcpy(last_line, text, (line.length() + 1) * sizeof(utf16));
    if (!logging_on)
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
// prefixes) are built alike, straight from the prefix as given.
template <typename Char>
void emit_lines(const Char *prefix, const std::uint8_t *data, std::uint32_t length) noexcept
{
    Line<line_capacity> line;
    start_line(line, prefix);
    if (data != nullptr) {
        std::uint32_t first_on_line = 0;
        for (std::uint32_t i = 0; i < length; ++i) {
            if (i - first_on_line >= bytes_per_line) {
                emit(line);
                first_on_line = i;
                start_line(line, prefix);
            }
            line.append_hex_byte(data[i]);
        }
    }
    emit(line);
}

void format(Line<message_capacity> &out, const char *format, const std::uint32_t *args, int count) noexcept
{
    int next = 0;
    for (std::size_t i = 0; format[i] != '\0'; ++i) {
        if (format[i] == '%' && format[i + 1] == 'u' && next < count) {
            char digits[10];
            int n = 0;
            std::uint32_t value = args[next++];
            do {
                digits[n++] = static_cast<char>('0' + value % 10);
                value /= 10;
            } while (value != 0);
            while (n > 0)
                out.append(static_cast<utf16>(digits[--n]));
            ++i;
        } else {
            out.append(static_cast<utf16>(static_cast<unsigned char>(format[i])));
        }
    }
}

void emit_message(const char *text, const std::uint32_t *args, int count) noexcept
{
    Line<message_capacity> formatted;
    format(formatted, text, args, count);
    emit_lines(formatted.c_str(), nullptr, 0);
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
    logging_on = true;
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
