#include "lines.h"

#include <cstring>

namespace zelmic::trace_reader {

void LineSplitter::emit(std::string_view text, bool cut, bool unterminated)
{
    if (!text.empty() && text.back() == '\r' && !cut)
        text.remove_suffix(1);
    RawLine line{text, number_, cut || continued_, unterminated};
    sink_(line);
}

// Held until its line end comes; a line that outgrows the limit goes out in
// pieces, so memory stays bounded whatever arrives.
void LineSplitter::hold(const char *data, std::size_t length)
{
    while (partial_.size() + length > max_line_bytes) {
        const std::size_t room = max_line_bytes - partial_.size();
        partial_.append(data, room);
        data += room;
        length -= room;
        emit(partial_, true, false);
        partial_.clear();
        continued_ = true;
    }
    partial_.append(data, length);
}

void LineSplitter::feed(const char *data, std::size_t length)
{
    std::size_t start = 0;
    while (start < length) {
        const void *found = std::memchr(data + start, '\n', length - start);
        if (found == nullptr) {
            hold(data + start, length - start);
            return;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(found) - data);
        const std::size_t piece = end - start;
        if (partial_.empty() && !continued_ && piece <= max_line_bytes) {
            emit(std::string_view(data + start, piece), false, false);
        } else {
            hold(data + start, piece);
            emit(partial_, false, false);
            partial_.clear();
        }
        continued_ = false;
        ++number_;
        start = end + 1;
    }
}

void LineSplitter::finish()
{
    if (partial_.empty() && !continued_)
        return;
    emit(partial_, false, true);
    partial_.clear();
    continued_ = false;
    ++number_;
}

} // namespace zelmic::trace_reader
