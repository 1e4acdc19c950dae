/*
 * Turns one Entry into a text row or a JSON object. text_row and json_object switch on the entry's
 * kind and build the short kinds themselves; an exchange goes on to exchange_row or exchange_json.
 * Both of those run decode_request first and hand its result to read_reply, so the two forms rest
 * on the same decoding. Lines of kind line pass through printable in either form. No function here
 * keeps state between calls.
 */
#include "render.h"

#include <cstdio>

#include "decode.h"
#include "command_code.h"
#include "hex.h"
#include "result_codes.h"

namespace zelmic::trace_reader {

namespace {

const char *link_name(Link link) { return link == Link::usb ? "usb" : "serial-block"; }

// The bytes kept can be fewer than the bytes counted. After a cut the full count follows the hex,
// so two bytes kept of 300 read "01 02 ... (300 bytes)".
std::string hex_of(const KeptBytes &kept)
{
    std::string text = tool::format_hex(kept.bytes);
    if (kept.cut())
        text += " ... (" + std::to_string(kept.count) + " bytes)";
    return text;
}

std::string hex_of(const Bytes &bytes, std::size_t offset)
{
    // The comparison has to come before the subtraction, since both sizes are unsigned: with 4
    // bytes and offset 6 the length would wrap to a huge number.
    return offset >= bytes.size() ? std::string() : tool::format_hex(bytes.data() + offset, bytes.size() - offset);
}

std::string code_text(std::uint16_t code) { return tool::format_command_code(code); }

// Pads to four digits but never shortens: 0x12 gives "0x0012" and 0x12345 gives "0x12345". The
// longest result, eight digits after "0x", fits the buffer.
std::string hex16(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// "read 0x2506 QUENVO_NO2_ADDITION, ident 0x1234, serial number 1000, payload 01 02"
std::string describe_request(const Exchange &exchange, const DecodedRequest &request)
{
    switch (request.kind) {
    case RequestKind::ident:
        return "ident request";
    case RequestKind::serial_number:
        return "serial-number request";
    case RequestKind::other:
        return exchange.request.count == 0 ? "empty request" : "not a command request";
    case RequestKind::command:
        break;
    }
    std::string text = request_label(request);
    text += ", ident " + hex16(request.ident) + ", serial number " + std::to_string(request.serial_number);
    // The decoded length decides whether a payload is shown, but the hex comes from the kept
    // bytes, which may stop earlier; the closing " ..." marks that.
    if (request.payload_length > 0)
        text += ", payload " + hex_of(exchange.request.bytes, request.payload_offset) +
                (exchange.request.cut() ? " ..." : "");
    return text;
}

// Instruments document their status words in hex.
std::string status_text(std::int32_t status)
{
    if (status == 0)
        return "0 (accepted)";
    // The longest result, "-2147483648 (0x80000000)", has 24 characters and fits with its
    // terminator. The cast shows a negative status by its bits, so -2 reads "-2 (0xFFFFFFFE)".
    char text[32];
    std::snprintf(text, sizeof text, "%d (0x%X)", status, static_cast<unsigned>(status));
    return text;
}

std::string failure_text(const FailureNote &note)
{
    const FailureInfo &info = failure_info(note.kind);
    std::string text = std::string(info.text);
    if (!note.bytes.empty())
        text += " " + tool::format_hex(note.bytes);
    text += ": ";
    text += info.meaning;
    // Only a failure that ends the exchange has a result worth showing; the table holds 0 for the
    // warnings, which says nothing about how the exchange ended.
    if (info.ends_exchange)
        text += " (" + std::to_string(info.result) + ")";
    return text;
}

// Parts are joined by " | " and one with nothing to say is left out, so the position of a part in
// the row is not fixed. The row is numbered by the exchange's first line, not by entry.line.
std::string exchange_row(const Entry &entry)
{
    const Exchange &exchange = entry.exchange;
    const DecodedRequest request = decode_request(exchange);
    const ReplyValue value = read_reply(exchange, request);
    std::string row = "#" + std::to_string(exchange.first_line) + " " + link_name(exchange.link);
    if (exchange.device)
        row += " device " + std::to_string(*exchange.device);
    // Drops the first word of the call line. Without a space, find returns npos, adding 1 wraps it
    // to 0, and the whole text is kept.
    if (!exchange.call.empty())
        row += " | " + exchange.call.substr(exchange.call.find(' ') + 1);
    row += " | > " + hex_of(exchange.request) + " (" + describe_request(exchange, request) + ")";
    if (exchange.skipped.count > 0)
        row += " | skipped " + std::to_string(exchange.skipped.count) + " before the lead byte: " +
               hex_of(exchange.skipped);
    // Keeps three cases apart: a reply seen without bytes prints "(none)", a length announced with
    // no reply seen prints the announcement alone, and with neither the row has no reply part.
    if (exchange.reply_seen) {
        row += " | < " + (exchange.reply.count == 0 ? std::string("(none)") : hex_of(exchange.reply));
        if (exchange.announced)
            row += " (announced " + std::to_string(*exchange.announced) + ")";
    } else if (exchange.announced) {
        row += " | < announced " + std::to_string(*exchange.announced);
    }
    if (exchange.surplus.count > 0)
        row += " | discarded " + hex_of(exchange.surplus);
    if (value.status)
        row += " | status " + status_text(*value.status);
    // An empty optional compares unequal to any string, so a reply without a named value falls
    // through both branches. An ident of 4660 reads "0x1234 (4660)".
    if (value.name == "ident")
        row += " | ident " + hex16(static_cast<std::uint32_t>(value.value)) + " (" + std::to_string(value.value) + ")";
    else if (value.name)
        row += " | " + (*value.name == "serial_number" ? std::string("serial number") : *value.name) + " " +
               std::to_string(value.value);
    for (const FailureNote &note : exchange.failures)
        row += " | " + failure_text(note);
    if (exchange.result)
        row += " | result " + tool::describe_result(*exchange.result);
    if (exchange.duration_ms)
        row += " | " + std::to_string(*exchange.duration_ms) + " ms";
    if (!exchange.complete)
        row += " | incomplete: the trace has no more of it";
    return row;
}

// Carries the kept bytes with no mark for a cut. For the request, reply and surplus, exchange_json
// adds the full count under a separate length key, and a consumer has to compare the two to notice
// a cut.
nlohmann::ordered_json bytes_json(const KeptBytes &kept)
{
    return tool::format_hex(kept.bytes);
}

// An absent value becomes null, so its key stays in the object. Both arms are wrapped because the
// conditional operator needs one common type.
template <typename T> nlohmann::ordered_json optional_json(const std::optional<T> &value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// ordered_json keeps keys in the order they are first assigned, so moving a statement here changes
// the order of the output.
nlohmann::ordered_json exchange_json(const Exchange &exchange)
{
    const DecodedRequest request = decode_request(exchange);
    const ReplyValue value = read_reply(exchange, request);
    nlohmann::ordered_json object;
    object["kind"] = "exchange";
    object["line"] = exchange.first_line;
    object["last_line"] = exchange.last_line;
    object["link"] = link_name(exchange.link);
    object["device"] = optional_json(exchange.device);
    object["call"] = exchange.call.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(exchange.call);
    object["request"] = bytes_json(exchange.request);
    object["request_length"] = exchange.request.count;
    nlohmann::ordered_json decoded;
    switch (request.kind) {
    case RequestKind::ident:
        decoded["kind"] = "ident";
        break;
    case RequestKind::serial_number:
        decoded["kind"] = "serial_number";
        break;
    case RequestKind::other:
        decoded["kind"] = "other";
        break;
    case RequestKind::command:
        decoded["kind"] = "command";
        decoded["ident"] = request.ident;
        decoded["serial_number"] = request.serial_number;
        decoded["code"] = code_text(request.code);
        decoded["name"] = request.name.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(request.name);
        decoded["write"] = request.write;
        decoded["payload"] = hex_of(exchange.request.bytes, request.payload_offset);
        decoded["payload_length"] = request.payload_length;
        break;
    }
    object["decoded"] = decoded;
    object["skipped"] = bytes_json(exchange.skipped);
    object["announced"] = optional_json(exchange.announced);
    object["capacity"] = optional_json(exchange.capacity);
    // null says that no reply was seen, while a reply seen without bytes still goes through
    // bytes_json; reply_length alone does not tell the two apart.
    object["reply"] = exchange.reply_seen ? bytes_json(exchange.reply) : nlohmann::ordered_json(nullptr);
    object["reply_length"] = exchange.reply.count;
    object["surplus"] = bytes_json(exchange.surplus);
    object["surplus_length"] = exchange.surplus.count;
    object["status"] = optional_json(value.status);
    // The key is the value's own name, so it varies with the reply. Without a named value the key
    // is missing altogether, unlike the optional fields, which turn null.
    if (value.name)
        object[*value.name] = value.value;
    // Starting from an explicit array makes an exchange without failures give [] instead of null.
    nlohmann::ordered_json failures = nlohmann::ordered_json::array();
    for (const FailureNote &note : exchange.failures) {
        const FailureInfo &info = failure_info(note.kind);
        // A braced list made up only of pairs that begin with a string becomes a JSON object, so
        // each note is appended as one object with four keys.
        failures.push_back({{"line", note.line},
                            {"text", info.text},
                            {"bytes", tool::format_hex(note.bytes)},
                            {"meaning", info.meaning}});
    }
    object["failures"] = failures;
    object["result"] = optional_json(exchange.result);
    object["duration_ms"] = optional_json(exchange.duration_ms);
    object["complete"] = exchange.complete;
    return object;
}

} // namespace

std::string printable(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters where plain char is signed: 0xE9 would turn negative and print as
    // FFFFFFE9, overrunning the four characters and terminator that escaped has room for.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string text_row(const Entry &entry)
{
    switch (entry.kind) {
    case Entry::Kind::exchange:
        return exchange_row(entry);
    case Entry::Kind::call_only:
        return "#" + std::to_string(entry.line) + " " + entry.text.substr(entry.text.find(' ') + 1) +
               " | no exchange traced (serial outside block mode, or the call stopped before sending)";
    case Entry::Kind::timeout:
        return "#" + std::to_string(entry.line) + " usb | time-out set to " + std::to_string(entry.milliseconds) +
               " ms";
    case Entry::Kind::restart:
        return "-- the trace file was started afresh --";
    case Entry::Kind::line:
        break;
    }
    // Reached by kind line alone, since the other cases return. Both notes below can be appended
    // to the same row.
    std::string row = "  " + std::to_string(entry.line) + ": " + printable(entry.text);
    if (entry.cut)
        row += " [cut: the line is longer than any the library writes]";
    if (entry.unterminated)
        row += " [the input ends inside this line]";
    return row;
}

// "kind" comes first in each object and tells a consumer which keys to expect; a restart has no
// other key, not even a line number.
nlohmann::ordered_json json_object(const Entry &entry)
{
    nlohmann::ordered_json object;
    switch (entry.kind) {
    case Entry::Kind::exchange:
        return exchange_json(entry.exchange);
    case Entry::Kind::call_only:
        object["kind"] = "call";
        object["line"] = entry.line;
        object["call"] = entry.text;
        return object;
    case Entry::Kind::timeout:
        object["kind"] = "timeout";
        object["line"] = entry.line;
        object["milliseconds"] = entry.milliseconds;
        return object;
    case Entry::Kind::restart:
        object["kind"] = "restart";
        return object;
    case Entry::Kind::line:
        break;
    }
    object["kind"] = "line";
    object["line"] = entry.line;
    object["text"] = printable(entry.text);
    object["cut"] = entry.cut;
    object["unterminated"] = entry.unterminated;
    return object;
}

} // namespace zelmic::trace_reader
