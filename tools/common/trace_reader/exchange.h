// What the reader makes of a trace: exchanges, and everything else as it
// stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vocabulary.h"

namespace zelmic::trace_reader {

// A request or reply can be as long as an application makes it; an exchange
// keeps this much of each and counts the rest, so memory stays bounded.
constexpr std::size_t max_kept_bytes = 65536;

struct KeptBytes {
    Bytes bytes;             // the first max_kept_bytes
    std::uint64_t count = 0; // all of them
    void add(const Bytes &more);
    bool cut() const { return count > bytes.size(); }
};

enum class Link { usb, serial_block };

struct FailureNote {
    Failure kind;
    std::uint64_t line;
    Bytes bytes; // the bytes the line carries (the ones that did arrive)
};

struct Exchange {
    Link link = Link::usb;
    std::uint64_t first_line = 0, last_line = 0;
    std::uint64_t line_count = 0;         // the lines it took, its call's included
    std::string call;                     // "III GET QUENVO_O2REF", "*** CallMethod", or empty
    std::uint64_t call_line = 0;          // where call stands
    std::optional<std::uint32_t> device;  // USB: the id of the write OK line
    KeptBytes request;
    KeptBytes skipped;                    // USB: bytes before the reply's lead byte
    std::optional<std::uint32_t> announced; // USB: the reply header's length
    std::optional<std::uint32_t> capacity;  // USB: the caller's capacity, shown when the reply was longer
    KeptBytes reply;
    bool reply_seen = false;
    KeptBytes surplus;                    // USB: read and discarded
    std::optional<std::uint32_t> duration_ms; // USB: the duration line's Ticks, milliseconds
    std::vector<FailureNote> failures;    // the "+++" lines, skipped bytes aside
    std::optional<std::int32_t> result;   // what the link returned, where the trace shows it
    bool complete = false;                // ended by the line the link ends an exchange with
};

struct Entry {
    enum class Kind {
        exchange,  // an exchange, with the call that made it if traced
        call_only, // a typed call or CallMethod line with no exchange traced after it
                   // (serial outside block mode, or a call abandoned before it sent)
        timeout,   // "+++ set USB timeout to N msec."
        line,      // any other line, as it stands
        restart,   // following a file: it was started afresh (logging started again)
    };
    Kind kind = Kind::line;
    std::uint64_t line = 0;         // the line it starts on
    std::string text;               // line / timeout / call_only: the line as it stands
    bool cut = false;               // line: a piece of an overlong line
    bool unterminated = false;      // line: the input ended inside it
    std::uint32_t milliseconds = 0; // timeout
    Exchange exchange;              // exchange
};

} // namespace zelmic::trace_reader
