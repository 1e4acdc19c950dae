// Splits a byte stream into trace lines as it arrives, in bounded memory.
//
// Lines end in LF; a CR before it belongs to the line end (the library
// writes CR LF, an editor may have left LF). Nothing is ever dropped: a line
// longer than max_line_bytes comes out in pieces marked cut, and the bytes
// after the last line end come out, marked unterminated, when the input ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zelmic::trace_reader {

// The library's lines are at most 255 characters; anything far longer is
// not one of them, and is shown in pieces of this size.
constexpr std::size_t max_line_bytes = 4096;

struct RawLine {
    std::string_view text; // without the line end
    std::uint64_t number;  // 1-based; the pieces of a cut line share it
    bool cut = false;      // a piece of a line longer than max_line_bytes
    bool unterminated = false;
};

class LineSplitter {
public:
    using Sink = std::function<void(const RawLine &)>;
    explicit LineSplitter(Sink sink) : sink_(std::move(sink)) {}

    void feed(const char *data, std::size_t length);
    // The input has ended: what is left after the last line end is a line.
    void finish();
    // True while bytes of an unfinished line are held.
    bool holding() const { return !partial_.empty() || continued_; }

private:
    void hold(const char *data, std::size_t length);
    void emit(std::string_view text, bool cut, bool unterminated);

    Sink sink_;
    std::string partial_;
    bool continued_ = false; // the held bytes continue a line already cut
    std::uint64_t number_ = 1;
};

} // namespace zelmic::trace_reader
