// The lines the library writes, recognised one at a time: what kind of line
// it is, the bytes it carries, the number in it. Lines are a prefix word and
// a space, then each byte as two hex digits and a space (ten bytes a line),
// or a message and a space.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zelmic::trace_reader {

using Bytes = std::vector<std::uint8_t>;

// Library lines that are neither bytes of an exchange nor a message with a
// number: the USB link's "+++" lines (their texts are in trace_texts.h, under
// the names below). Some end the exchange with a result, the rest are
// warnings on the way.
enum class Failure {
    write_header,   // write_header_failed
    write_data,     // write_data_failed
    byte_skipped,   // lead_byte_skipped and the byte
    lead_error,     // lead_read_error
    lead_timeout,   // lead_timeout
    length_error,   // length_read_error
    length_short,   // length_short and the bytes
    buffer_small,   // buffer_too_small
    data_error,     // data_read_error
    data_short,     // data_short and the bytes
    data_zero,      // data_length_zero
    surplus_error,  // surplus_read_error
    surplus_short,  // surplus_short and the bytes
    surplus_read,   // surplus_discarded
};

struct FailureInfo {
    Failure kind;
    std::string_view text; // as the library writes it, without a trailing space
    const char *meaning; // for people
    bool ends_exchange;  // the link returns after this line
    std::int32_t result; // what the exchange then returns
};

// Every "+++" line of the USB link, in one table.
const FailureInfo &failure_info(Failure kind);

// Named by their texts in trace_texts.h.
enum class LineKind {
    usb_request,    // usb_request and request bytes
    usb_written,    // request_written, the handle in it
    usb_header,     // usb_header_read and the 4 length bytes
    usb_reply,      // usb_reply and reply bytes (the reply, or the surplus)
    data_length,    // data_length, the reply's length and the buffer's size in it
    duration,       // duration, the ticks in it
    failure,        // a "+++" line of the table
    set_timeout,    // timeout_set, the milliseconds in it
    serial_request, // serial_request and request bytes
    serial_reply,   // serial_reply and reply bytes
    typed_call,     // typed_get or typed_set and the call's name
    call_method,    // call_method
    other,          // not a line of the library's own
};

struct TraceLine {
    LineKind kind = LineKind::other;
    Failure failure = Failure::write_header; // for kind failure
    Bytes bytes;                             // the bytes the line carries
    std::uint32_t first = 0, second = 0;     // its numbers
    std::string_view call;                   // typed_call / call_method: the line without the trailing space
};

// Classifies one line (without its line end). Fills line; never throws but
// std::bad_alloc.
void classify(std::string_view text, TraceLine &line);

} // namespace zelmic::trace_reader
