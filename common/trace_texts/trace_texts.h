// The fixed texts of the library's trace lines. The library writes them and
// the trace reader recognises them; kept apart from src/trace so that the
// reader includes this file alone, and a text changes here or nowhere.
//
// A byte line is its prefix and a space, then the bytes (trace::log); a
// message is its format with each "%u" replaced by a number
// (trace::message). For each message the reader also gets the pieces
// around its numbers, checked against the format below.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace zelmic::trace_text {

// Whether format is the pieces with a "%u" between each two.
constexpr bool numbers_between(std::string_view format, std::initializer_list<std::string_view> pieces)
{
    bool first = true;
    for (std::string_view piece : pieces) {
        if (!first) {
            if (format.substr(0, 2) != "%u")
                return false;
            format.remove_prefix(2);
        }
        first = false;
        if (format.substr(0, piece.size()) != piece)
            return false;
        format.remove_prefix(piece.size());
    }
    return format.empty();
}

// Whether line is prefix and then one word: the name of a typed call.
constexpr bool names_one_call(std::string_view line, std::string_view prefix)
{
    if (line.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view name = line.substr(prefix.size());
    return !name.empty() && name.find(' ') == std::string_view::npos;
}

// ---- Byte lines -----------------------------------------------------------

// The most bytes a byte line carries; more go on further lines with the same
// prefix, so a byte line with fewer ends its run.
inline constexpr std::uint32_t bytes_per_line = 10;

inline constexpr char usb_request[] = ">>>";
inline constexpr char usb_reply[] = "<<<"; // the reply, and the surplus after it
inline constexpr char usb_header_read[] = ">>> read header OK, data length:";
inline constexpr char serial_request[] = "BT>";
inline constexpr char serial_reply[] = "BT<";

// ---- The USB link's "+++" lines, some followed by bytes -------------------

inline constexpr char write_header_failed[] = "+++ write frame header failed";
inline constexpr char write_data_failed[] = "+++ write frame data failed";
inline constexpr char lead_byte_skipped[] = "+++ read frame header failed (first byte not equal 0x22, got from device:)";
inline constexpr char lead_read_error[] = "+++ error reading header identifier 0x22";
inline constexpr char lead_timeout[] = "+++ read frame header identifier 0x22 failed (timeout)";
inline constexpr char length_read_error[] = "+++ error reading header data length";
inline constexpr char length_short[] = "+++ read frame header data length failed (less than 4 bytes)";
// Ends in a space of its own: its line has two before the line's end.
inline constexpr char buffer_too_small[] = "+++ read frame data information: buffer size too small ";
inline constexpr char data_read_error[] = "+++ read frame data failed";
inline constexpr char data_short[] = "+++ read frame data failed (invalid length)";
inline constexpr char data_length_zero[] = "+++ Data length zero";
inline constexpr char surplus_read_error[] = "+++ read dummy data failed";
inline constexpr char surplus_short[] = "+++ read dummy data failed (invalid length)";
inline constexpr char surplus_discarded[] = "+++ Reading additional data (not returned in buffer)";

// ---- Messages with numbers ------------------------------------------------

// The request is written; the number is the handle.
inline constexpr char request_written[] = ">>> write OK, DeviceID = %u";
inline constexpr std::string_view request_written_before = ">>> write OK, DeviceID = ";
static_assert(numbers_between(request_written, {request_written_before, ""}));

// The reply's length, then the caller's buffer size.
inline constexpr char data_length[] = "DataLength %u, maxBytesRead %u";
inline constexpr std::string_view data_length_before = "DataLength ";
inline constexpr std::string_view data_length_between = ", maxBytesRead ";
static_assert(numbers_between(data_length, {data_length_before, data_length_between, ""}));

// The exchange's duration in milliseconds.
inline constexpr char duration[] = "TTT %u Ticks";
inline constexpr std::string_view duration_before = "TTT ";
inline constexpr std::string_view duration_after = " Ticks";
static_assert(numbers_between(duration, {duration_before, duration_after}));

inline constexpr char timeout_set[] = "+++ set USB timeout to %u msec.";
inline constexpr std::string_view timeout_set_before = "+++ set USB timeout to ";
inline constexpr std::string_view timeout_set_after = " msec.";
static_assert(numbers_between(timeout_set, {timeout_set_before, timeout_set_after}));

// ---- The calls that announce themselves -----------------------------------

inline constexpr char call_method[] = "*** CallMethod";

// A typed call's line is one of these and the call's name.
inline constexpr std::string_view typed_get = "III GET ";
inline constexpr std::string_view typed_set = "III SET ";

inline constexpr char get_serial_box[] = "III GET QUENVO_SERIAL";
inline constexpr char get_no2_addition[] = "III GET QUENVO_NO2_ADDITION";
inline constexpr char set_no2_addition[] = "III SET QUENVO_NO2_ADDITION";
inline constexpr char get_o2_ref[] = "III GET QUENVO_O2REF";
inline constexpr char set_o2_ref[] = "III SET QUENVO_O2REF";
inline constexpr char get_box_list[] = "III GET QUENVO_LIST_BOX";
static_assert(names_one_call(get_serial_box, typed_get) && names_one_call(get_no2_addition, typed_get) &&
              names_one_call(set_no2_addition, typed_set) && names_one_call(get_o2_ref, typed_get) &&
              names_one_call(set_o2_ref, typed_set) && names_one_call(get_box_list, typed_get));

} // namespace zelmic::trace_text
