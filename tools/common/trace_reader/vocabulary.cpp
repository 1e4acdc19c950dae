/*
 * Recognises one trace line at a time. classify resets the TraceLine, picks one recogniser by the
 * line's first three characters, and that recogniser matches the rest against the texts in
 * trace_text, pulling out bytes or numbers on the way. A match has to account for the whole line;
 * otherwise the line becomes kind other. The failures table serves both classify_plus, which
 * searches it by text, and failure_info, which searches it by kind. Compile-time checks tie the
 * texts to the three-character dispatch.
 */
#include "vocabulary.h"

#include <iterator>

#include "trace_texts.h"
#include "zelmicspi.h"

namespace zelmic::trace_reader {

namespace {

// A message line: the message and a trailing space, which an editor may have
// trimmed. The one text that ends in a space of its own is matched and shown
// without it too: the bytes after it are found either way.
constexpr std::string_view without_trailing_space(std::string_view text)
{
    // Takes off one space at most. The emptiness test has to come first, because back() on an
    // empty view is undefined.
    if (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Ordered so that a text that begins another ("... data failed" and "... data
// failed (invalid length)") is tried after it: the rest of the line must be
// bytes or nothing, so the shorter one would not match the longer line anyway,
// but the order keeps the search short.
constexpr FailureInfo failures[] = {
    {Failure::write_header, trace_text::write_header_failed,
     "the frame header could not be written; the transport was purged", true, ZELMICSPI_ERR_WRITE},
    {Failure::write_data, trace_text::write_data_failed, "the request could not be written", true, ZELMICSPI_ERR_WRITE},
    {Failure::byte_skipped, trace_text::lead_byte_skipped, "a byte before the reply's lead byte 0x22 was skipped",
     false, 0},
    {Failure::lead_error, trace_text::lead_read_error,
     "the transport failed while waiting for the reply's lead byte", true, ZELMICSPI_ERR_READ},
    {Failure::lead_timeout, trace_text::lead_timeout, "no reply: the time-out ran out before the lead byte 0x22",
     true, ZELMICSPI_ERR_READ},
    {Failure::length_error, trace_text::length_read_error, "the transport failed reading the reply's length", true,
     ZELMICSPI_ERR_READ},
    {Failure::length_short, trace_text::length_short,
     "the reply's length came short (the bytes that arrived follow)", true, ZELMICSPI_ERR_READ},
    {Failure::buffer_small, without_trailing_space(trace_text::buffer_too_small),
     "the reply is longer than the caller's buffer: it is cut, the rest read and discarded", false, 0},
    {Failure::data_error, trace_text::data_read_error, "the transport failed reading the reply's data", true,
     ZELMICSPI_ERR_READ},
    {Failure::data_short, trace_text::data_short, "the reply's data came short (the bytes that arrived follow)",
     true, ZELMICSPI_ERR_READ},
    {Failure::data_zero, trace_text::data_length_zero,
     "no reply data to read (an empty reply, or no room for any)", false, 0},
    {Failure::surplus_error, trace_text::surplus_read_error, "the transport failed reading the surplus", true,
     ZELMICSPI_ERR_READ},
    {Failure::surplus_short, trace_text::surplus_short, "the surplus came short (the bytes that arrived follow)",
     true, ZELMICSPI_ERR_READ},
    {Failure::surplus_read, trace_text::surplus_discarded, "the surplus was read and discarded (its bytes follow)",
     false, 0},
};

// classify picks a recogniser by a line's first three characters, so every
// text a recogniser knows must begin with its three.
constexpr std::string_view plus_head = "+++";

// classify compares a three-character head with the whole of these texts, so one of another length
// could never be equal and its lines would end up in classify_message.
constexpr bool is_head(std::string_view text)
{
    return text.size() == plus_head.size();
}

// substr clamps its length, so a text shorter than head simply compares unequal.
constexpr bool begins_with(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

// Runs at compile time over the whole table, so a new row whose text lacks the head stops the
// build instead of never being matched.
constexpr bool failures_begin_with_plus()
{
    for (const FailureInfo &info : failures) {
        if (!begins_with(info.text, plus_head))
            return false;
    }
    return true;
}

static_assert(is_head(trace_text::usb_request) && is_head(trace_text::usb_reply) &&
              is_head(trace_text::serial_request) && is_head(trace_text::serial_reply));
// Lines with these two longer texts reach classify_usb_out only because their first three
// characters are those of usb_request.
static_assert(begins_with(trace_text::request_written_before, trace_text::usb_request) &&
              begins_with(trace_text::usb_header_read, trace_text::usb_request));
static_assert(failures_begin_with_plus() && begins_with(trace_text::timeout_set_before, plus_head));

// Accepts upper-case hex only; "0a" is not a byte here, and a line containing it is not taken for
// a byte line.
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
    // The vector is the caller's and may hold bytes from an earlier attempt. When parsing fails
    // halfway, the bytes read so far stay in it, and classify clears them at the end.
    bytes.clear();
    std::size_t i = 0;
    while (i < rest.size()) {
        if (rest.size() - i < 2)
            return false;
        const int high = hex_digit(rest[i]);
        const int low = hex_digit(rest[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // 'A' and '3' give 10 and 3, which combine to 0xA3.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
        i += 2;
        // A separator is needed between bytes but not after the last: "A3 0F" and "A3 0F " both
        // give two bytes, while "A30F" is refused.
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
    // Without this test a prefix would also match a line in which its last word simply runs on.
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
    // The kind is set only once the whole line has matched.
    line.kind = kind;
    return true;
}

// Takes the digits off the front of text and leaves what follows: "120 ms" gives 120 and leaves "
// ms". On failure neither text nor value is changed.
bool number(std::string_view &text, std::uint32_t &value)
{
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Checked after each digit, so n is at most 4294967295 before the next multiplication and
        // cannot overflow 64 bits; 4294967296 is refused.
        if (n > UINT32_MAX)
            return false;
    }
    if (i == 0)
        return false;
    value = static_cast<std::uint32_t>(n);
    text.remove_prefix(i);
    return true;
}

// Consumes word from the front of text on a match, so calls can be chained with number; a mismatch
// leaves text as it was.
bool literal(std::string_view &text, std::string_view word)
{
    if (text.substr(0, word.size()) != word)
        return false;
    text.remove_prefix(word.size());
    return true;
}

// "<before>N<after>" with one number.
bool message1(std::string_view text, std::string_view before, std::string_view after, std::uint32_t &value)
{
    // The end is compared exactly, so the trailing space has to go first. value can already be
    // written when that last comparison fails.
    text = without_trailing_space(text);
    return literal(text, before) && number(text, value) && text == after;
}

bool classify_usb_out(std::string_view text, TraceLine &line)
{
    // The two longer texts are tried before the plain request, whose prefix they share.
    if (message1(text, trace_text::request_written_before, "", line.first)) {
        line.kind = LineKind::usb_written;
        return true;
    }
    // A header line counts only with exactly 4 bytes; with another number of bytes it is not a
    // usb_header.
    if (bytes_after(text, trace_text::usb_header_read, line.bytes) && line.bytes.size() == 4) {
        line.kind = LineKind::usb_header;
        return true;
    }
    if (bytes_after(text, trace_text::usb_request, line.bytes)) {
        line.kind = LineKind::usb_request;
        return true;
    }
    return false;
}

bool classify_plus(std::string_view text, TraceLine &line)
{
    if (message1(text, trace_text::timeout_set_before, trace_text::timeout_set_after, line.first)) {
        line.kind = LineKind::set_timeout;
        return true;
    }
    // The first row that matches the whole line wins. line.bytes ends up empty when the text
    // stands alone.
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
    if (message1(text, trace_text::duration_before, trace_text::duration_after, line.first)) {
        line.kind = LineKind::duration;
        return true;
    }
    std::string_view rest = without_trailing_space(text);
    if (literal(rest, trace_text::data_length_before) && number(rest, line.first) &&
        literal(rest, trace_text::data_length_between) &&
        number(rest, line.second) && rest.empty()) {
        line.kind = LineKind::data_length;
        return true;
    }
    // Starts over from the full line, since literal and number may have eaten the front of rest
    // before the data-length match failed.
    rest = without_trailing_space(text);
    if (rest == trace_text::call_method) {
        line.kind = LineKind::call_method;
        // call is a view into the caller's text and is valid only as long as that text is.
        line.call = rest;
        return true;
    }
    if (trace_text::names_one_call(rest, trace_text::typed_get) ||
        trace_text::names_one_call(rest, trace_text::typed_set)) {
        line.kind = LineKind::typed_call;
        line.call = rest;
        return true;
    }
    return false;
}

} // namespace

// The reference points into the static table, so it stays valid for the whole run.
const FailureInfo &failure_info(Failure kind)
{
    for (const FailureInfo &info : failures) {
        if (info.kind == kind)
            return info;
    }
    // Each Failure has a row today, so the loop finds it. A new enumerator without one would be
    // reported as write_header.
    return failures[0];
}

void classify(std::string_view text, TraceLine &line)
{
    // The same TraceLine can be passed in again, so the last line's values are cleared first.
    // failure is left alone, as it has meaning only for kind failure.
    line.kind = LineKind::other;
    line.bytes.clear();
    line.first = line.second = 0;
    line.call = {};
    if (text.size() < 3)
        return;
    const std::string_view head = text.substr(0, 3);
    bool known = false;
    // A line gets one recogniser only: when its head fits but the rest does not, the others are
    // not tried.
    if (head == trace_text::usb_request)
        known = classify_usb_out(text, line);
    else if (head == trace_text::usb_reply)
        known = byte_line(text, trace_text::usb_reply, LineKind::usb_reply, line);
    else if (head == plus_head)
        known = classify_plus(text, line);
    else if (head == trace_text::serial_request)
        known = byte_line(text, trace_text::serial_request, LineKind::serial_request, line);
    else if (head == trace_text::serial_reply)
        known = byte_line(text, trace_text::serial_reply, LineKind::serial_reply, line);
    else
        known = classify_message(text, line);
    // A recogniser may have stored some bytes before giving up; an unrecognised line must not
    // carry them.
    if (!known) {
        line.kind = LineKind::other;
        line.bytes.clear();
    }
}

} // namespace zelmic::trace_reader
