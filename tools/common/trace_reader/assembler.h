// Puts the lines of a trace together into exchanges, line by line, so a file
// of any size is read in bounded memory.
//
// A line that does not continue the open exchange closes it (incomplete, if
// the link had not ended it) and is taken afresh; lines that are none of the
// library's (an application's own, a cut line, garbage) go out as they are
// and leave the open exchange open, so a second process writing the same
// file costs at most the exchanges its lines break into.
#pragma once

#include <functional>

#include "exchange.h"
#include "lines.h"

namespace zelmic::trace_reader {

class Assembler {
public:
    using Sink = std::function<void(const Entry &)>;
    explicit Assembler(Sink sink) : sink_(std::move(sink)) {}

    void line(const RawLine &raw);
    // The input has ended: what is open goes out.
    void finish();
    // Nothing came for a while (following a growing file): an exchange that
    // may already be whole (a block-mode reply of a multiple of ten bytes)
    // goes out rather than wait for the next line.
    void idle();

private:
    enum class Stage {
        none,
        usb_request,   // request lines; the write OK line or a failure next
        usb_hunting,   // skipped bytes, the header line or a failure next
        usb_header,    // the reply's length is in: its data next
        usb_reply,     // reply lines until the announced count
        usb_replied,   // the surplus, the duration or a failure next
        usb_surplus,   // surplus lines until their count
        usb_drained,   // the duration next
        serial_request,
        serial_reply,
    };

    bool continues(const TraceLine &line, std::uint64_t number);
    bool continue_usb(const TraceLine &line);
    void begin(const TraceLine &line, const RawLine &raw);
    void open(Link link, std::uint64_t number);
    void close(bool complete, std::optional<std::int32_t> result = std::nullopt);
    void emit_pending_call();
    void pass_through(const RawLine &raw);
    std::uint64_t reply_expected() const;

    Sink sink_;
    TraceLine scratch_;
    Stage stage_ = Stage::none;
    bool last_line_full_ = false; // the last byte line had ten bytes: more may follow
    Entry open_;
    std::string pending_call_;
    std::uint64_t pending_call_line_ = 0;
};

} // namespace zelmic::trace_reader
