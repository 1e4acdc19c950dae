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
// number: the USB link's "+++" lines. Some end the exchange with a result,
// the rest are warnings on the way.
enum class Failure {
    write_header,   // "+++ write frame header failed"
    write_data,     // "+++ write frame data failed"
    byte_skipped,   // "+++ read frame header failed (first byte not equal 0x22, ...)" and the byte
    lead_error,     // "+++ error reading header identifier 0x22"
    lead_timeout,   // "+++ read frame header identifier 0x22 failed (timeout)"
    length_error,   // "+++ error reading header data length"
    length_short,   // "+++ read frame header data length failed (less than 4 bytes)" and the bytes
    buffer_small,   // "+++ read frame data information: buffer size too small "
    data_error,     // "+++ read frame data failed"
    data_short,     // "+++ read frame data failed (invalid length)" and the bytes
    data_zero,      // "+++ Data length zero"
    surplus_error,  // "+++ read dummy data failed"
    surplus_short,  // "+++ read dummy data failed (invalid length)" and the bytes
    surplus_read,   // "+++ Reading additional data (not returned in buffer)"
};

struct FailureInfo {
    Failure kind;
    const char *text;    // as the library writes it, without the trailing space
    const char *meaning; // for people
    bool ends_exchange;  // the link returns after this line
    std::int32_t result; // what the exchange then returns
};

// Every "+++" line of the USB link, in one table.
const FailureInfo &failure_info(Failure kind);

enum class LineKind {
    usb_request,    // ">>>" and request bytes
    usb_written,    // ">>> write OK, DeviceID = N"
    usb_header,     // ">>> read header OK, data length:" and the 4 length bytes
    usb_reply,      // "<<<" and reply bytes (the reply, or the surplus)
    data_length,    // "DataLength N, maxBytesRead M"
    duration,       // "TTT N Ticks"
    failure,        // a "+++" line of the table
    set_timeout,    // "+++ set USB timeout to N msec."
    serial_request, // "BT>" and request bytes
    serial_reply,   // "BT<" and reply bytes
    typed_call,     // "III GET|SET NAME"
    call_method,    // "*** CallMethod"
    other,          // not a line of the library's own
};

struct TraceLine {
    LineKind kind = LineKind::other;
    Failure failure = Failure::write_header; // for kind failure
    Bytes bytes;                             // the bytes the line carries
    std::uint32_t first = 0, second = 0;     // its numbers
    std::string_view call;                   // typed_call / call_method: the line without the trailing space
};

// bytes_per_line bytes on a full byte line: a byte line with fewer ends its run.
constexpr std::size_t bytes_per_line = 10;

// Classifies one line (without its line end). Fills line; never throws but
// std::bad_alloc.
void classify(std::string_view text, TraceLine &line);

} // namespace zelmic::trace_reader
