#include "vocabulary.h"

#include <iterator>

#include "zelmicspi.h"

namespace zelmic::trace_reader {

namespace {

// Ordered so that a text that begins another ("... data failed" and "... data
// failed (invalid length)") is tried after it: the rest of the line must be
// bytes or nothing, so the shorter one would not match the longer line anyway,
// but the order keeps the search short.
constexpr FailureInfo failures[] = {
    {Failure::write_header, "+++ write frame header failed",
     "the frame header could not be written; the transport was purged", true, ZELMICSPI_ERR_WRITE},
    {Failure::write_data, "+++ write frame data failed", "the request could not be written", true, ZELMICSPI_ERR_WRITE},
    {Failure::byte_skipped, "+++ read frame header failed (first byte not equal 0x22, got from device:)",
     "a byte before the reply's lead byte 0x22 was skipped", false, 0},
    {Failure::lead_error, "+++ error reading header identifier 0x22",
     "the transport failed while waiting for the reply's lead byte", true, ZELMICSPI_ERR_READ},
    {Failure::lead_timeout, "+++ read frame header identifier 0x22 failed (timeout)",
     "no reply: the time-out ran out before the lead byte 0x22", true, ZELMICSPI_ERR_READ},
    {Failure::length_error, "+++ error reading header data length",
     "the transport failed reading the reply's length", true, ZELMICSPI_ERR_READ},
    {Failure::length_short, "+++ read frame header data length failed (less than 4 bytes)",
     "the reply's length came short (the bytes that arrived follow)", true, ZELMICSPI_ERR_READ},
    {Failure::buffer_small, "+++ read frame data information: buffer size too small",
     "the reply is longer than the caller's buffer: it is cut, the rest read and discarded", false, 0},
    {Failure::data_error, "+++ read frame data failed", "the transport failed reading the reply's data", true, ZELMICSPI_ERR_READ},
    {Failure::data_short, "+++ read frame data failed (invalid length)",
     "the reply's data came short (the bytes that arrived follow)", true, ZELMICSPI_ERR_READ},
    {Failure::data_zero, "+++ Data length zero", "no reply data to read (an empty reply, or no room for any)",
     false, 0},
    {Failure::surplus_error, "+++ read dummy data failed", "the transport failed reading the surplus", true, ZELMICSPI_ERR_READ},
    {Failure::surplus_short, "+++ read dummy data failed (invalid length)",
     "the surplus came short (the bytes that arrived follow)", true, ZELMICSPI_ERR_READ},
    {Failure::surplus_read, "+++ Reading additional data (not returned in buffer)",
     "the surplus was read and discarded (its bytes follow)", false, 0},
};

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "XX XX XX " (the last space may be missing: an editor may have trimmed it).
// An empty rest, or spaces only, is no bytes.
bool parse_bytes(std::string_view rest, Bytes &bytes)
{
    bytes.clear();
    std::size_t i = 0;
    while (i < rest.size()) {
        if (rest.size() - i < 2)
            return false;
        const int high = hex_digit(rest[i]);
        const int low = hex_digit(rest[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
        i += 2;
        if (i < rest.size()) {
            if (rest[i] != ' ')
                return false;
            ++i;
        }
    }
    return true;
}

// The line is prefix, then nothing, or a space and bytes.
bool bytes_after(std::string_view text, std::string_view prefix, Bytes &bytes)
{
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    std::string_view rest = text.substr(prefix.size());
    if (rest.empty()) {
        bytes.clear();
        return true;
    }
    if (rest[0] != ' ')
        return false;
    rest.remove_prefix(1);
    // A message that itself ends in a space has two before the bytes.
    while (!rest.empty() && rest[0] == ' ')
        rest.remove_prefix(1);
    return parse_bytes(rest, bytes);
}

bool byte_line(std::string_view text, std::string_view prefix, LineKind kind, TraceLine &line)
{
    if (!bytes_after(text, prefix, line.bytes))
        return false;
    line.kind = kind;
    return true;
}

bool number(std::string_view &text, std::uint32_t &value)
{
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (n > UINT32_MAX)
            return false;
    }
    if (i == 0)
        return false;
    value = static_cast<std::uint32_t>(n);
    text.remove_prefix(i);
    return true;
}

bool literal(std::string_view &text, std::string_view word)
{
    if (text.substr(0, word.size()) != word)
        return false;
    text.remove_prefix(word.size());
    return true;
}

// A message line: the message and a trailing space, which an editor may have
// trimmed.
std::string_view without_trailing_space(std::string_view text)
{
    if (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// "<before>N<after>" with one number.
bool message1(std::string_view text, std::string_view before, std::string_view after, std::uint32_t &value)
{
    text = without_trailing_space(text);
    return literal(text, before) && number(text, value) && text == after;
}

bool classify_usb_out(std::string_view text, TraceLine &line)
{
    if (message1(text, ">>> write OK, DeviceID = ", "", line.first)) {
        line.kind = LineKind::usb_written;
        return true;
    }
    if (bytes_after(text, ">>> read header OK, data length:", line.bytes) && line.bytes.size() == 4) {
        line.kind = LineKind::usb_header;
        return true;
    }
    if (bytes_after(text, ">>>", line.bytes)) {
        line.kind = LineKind::usb_request;
        return true;
    }
    return false;
}

bool classify_plus(std::string_view text, TraceLine &line)
{
    if (message1(text, "+++ set USB timeout to ", " msec.", line.first)) {
        line.kind = LineKind::set_timeout;
        return true;
    }
    for (const FailureInfo &info : failures) {
        if (bytes_after(text, info.text, line.bytes)) {
            line.kind = LineKind::failure;
            line.failure = info.kind;
            return true;
        }
    }
    return false;
}

bool classify_message(std::string_view text, TraceLine &line)
{
    if (message1(text, "TTT ", " Ticks", line.first)) {
        line.kind = LineKind::duration;
        return true;
    }
    std::string_view rest = without_trailing_space(text);
    if (literal(rest, "DataLength ") && number(rest, line.first) && literal(rest, ", maxBytesRead ") &&
        number(rest, line.second) && rest.empty()) {
        line.kind = LineKind::data_length;
        return true;
    }
    rest = without_trailing_space(text);
    if (rest == "*** CallMethod") {
        line.kind = LineKind::call_method;
        line.call = rest;
        return true;
    }
    std::string_view name = rest;
    if ((literal(name, "III GET ") || literal(name, "III SET ")) && !name.empty() &&
        name.find(' ') == std::string_view::npos) {
        line.kind = LineKind::typed_call;
        line.call = rest;
        return true;
    }
    return false;
}

} // namespace

const FailureInfo &failure_info(Failure kind)
{
    for (const FailureInfo &info : failures) {
        if (info.kind == kind)
            return info;
    }
    return failures[0];
}

void classify(std::string_view text, TraceLine &line)
{
    line.kind = LineKind::other;
    line.bytes.clear();
    line.first = line.second = 0;
    line.call = {};
    if (text.size() < 3)
        return;
    const std::string_view head = text.substr(0, 3);
    bool known = false;
    if (head == ">>>")
        known = classify_usb_out(text, line);
    else if (head == "<<<")
        known = byte_line(text, "<<<", LineKind::usb_reply, line);
    else if (head == "+++")
        known = classify_plus(text, line);
    else if (head == "BT>")
        known = byte_line(text, "BT>", LineKind::serial_request, line);
    else if (head == "BT<")
        known = byte_line(text, "BT<", LineKind::serial_reply, line);
    else
        known = classify_message(text, line);
    if (!known) {
        line.kind = LineKind::other;
        line.bytes.clear();
    }
}

} // namespace zelmic::trace_reader
