#include "recording.h"

#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "echo.h"
#include "hex.h"
#include "numbers.h"
#include "serial_frame.h"
#include "trace_reader/reader.h"
#include "usb_frame.h"
#include "wire_format.h"

namespace zelmic::sim {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace tr = trace_reader;

const char *framing_name(Framing framing) { return framing == Framing::usb ? "usb" : "serial"; }

// The bytes, each after a space ("" for none), as a recording's line lists them.
std::string spaced_hex(const Bytes &bytes) { return bytes.empty() ? std::string() : " " + tool::format_hex(bytes); }

[[noreturn]] void bad(std::uint64_t line, const std::string &what)
{
    throw std::runtime_error("recording line " + std::to_string(line) + ": " + what);
}

// A number up to most, read as the simulator's flags read theirs: one out
// of range is refused rather than cut to fit.
std::uint64_t number(const std::string &word, const char *field, std::int64_t most, std::uint64_t line)
{
    std::int64_t value = 0;
    if (std::string error = tool::checked_number(word, 0, most, value); !error.empty())
        bad(line, std::string(field) + ": " + error);
    return static_cast<std::uint64_t>(value);
}

std::string next_word(std::istringstream &words)
{
    std::string word;
    words >> word;
    return word;
}

// Hex pairs until the word stop, or the end.
Bytes hex_words(std::istringstream &words, const char *stop, std::uint64_t line)
{
    Bytes bytes;
    std::string word;
    std::streampos before = words.tellg();
    while (words >> word) {
        if (stop != nullptr && word == stop) {
            words.seekg(before);
            break;
        }
        if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
            !std::isxdigit(static_cast<unsigned char>(word[1])))
            bad(line, "a hex byte expected, got '" + tool::echoed(word) + "'");
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
        before = words.tellg();
    }
    return bytes;
}

void expect_word(std::istringstream &words, const char *expected, std::uint64_t line)
{
    std::string word;
    words >> word;
    if (word != expected)
        bad(line, std::string("'") + expected + "' expected, got '" + tool::echoed(word) + "'");
}

Recording read_recording(std::istream &in)
{
    Recording recording;
    std::uint64_t link_line = 0;
    std::string text;
    for (std::uint64_t line = 1; std::getline(in, text); ++line) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        std::string word;
        words >> word;
        if (word == "link") {
            // Two would leave it to their order which framing the replay takes.
            if (link_line != 0)
                bad(line, "a second link line (the first is line " + std::to_string(link_line) + ")");
            word = next_word(words);
            if ((word != "usb" && word != "serial") || !next_word(words).empty())
                bad(line, "link usb or link serial expected");
            recording.framing = word == "usb" ? Framing::usb : Framing::serial;
            link_line = line;
        } else if (word == "exchange") {
            RecordedExchange exchange;
            expect_word(words, "at", line);
            exchange.at_ms = number(next_word(words), "at", INT64_MAX, line);
            expect_word(words, "after", line);
            // "-" alone: no reply came.
            if (const std::string after = next_word(words); after != "-")
                exchange.after_ms = static_cast<std::uint32_t>(number(after, "after", UINT32_MAX, line));
            expect_word(words, "request", line);
            exchange.request = hex_words(words, "reply", line);
            expect_word(words, "reply", line);
            exchange.reply = hex_words(words, nullptr, line);
            recording.exchanges.push_back(std::move(exchange));
        } else {
            bad(line, "'link' or 'exchange' expected, got '" + tool::echoed(word) + "'");
        }
    }
    if (in.bad())
        throw std::runtime_error("a read error ended the input");
    if (link_line == 0)
        throw std::runtime_error("the recording names no link");
    return recording;
}

void append(Bytes &to, const Bytes &bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

const tr::FailureNote *ending_failure(const tr::Exchange &exchange)
{
    for (const tr::FailureNote &note : exchange.failures) {
        if (tr::failure_info(note.kind).ends_exchange)
            return &note;
    }
    return nullptr;
}

// What the instrument put on the USB line, as far as the trace tells.
std::optional<Bytes> usb_reply_of(const tr::Exchange &exchange)
{
    const tr::FailureNote *failure = ending_failure(exchange);
    if (failure != nullptr && (failure->kind == tr::Failure::write_header || failure->kind == tr::Failure::write_data))
        return std::nullopt; // the instrument never had the request
    Bytes line = exchange.skipped.bytes;
    if (!exchange.announced) {
        // The lead byte came, and then the length failed; or nothing came.
        if (failure != nullptr && (failure->kind == tr::Failure::length_error || failure->kind == tr::Failure::length_short)) {
            line.push_back(wire::frame_lead_byte);
            append(line, failure->bytes);
        }
        return line;
    }
    Bytes data = exchange.reply.bytes;
    append(data, exchange.surplus.bytes);
    if (failure != nullptr)
        append(data, failure->bytes); // the bytes that did arrive before it came short
    Bytes frame = quenvo::usb_frame::encode(data.data(), static_cast<std::uint32_t>(data.size()));
    wire::store_le32(frame.data() + wire::frame_length_offset, *exchange.announced);
    append(line, frame);
    return line;
}

Recording read_trace(std::istream &in, Framing framing)
{
    Recording recording;
    recording.framing = framing;
    const tr::Link wanted = framing == Framing::usb ? tr::Link::usb : tr::Link::serial_block;
    tr::read_stream(in, [&](const tr::Entry &entry) {
        if (entry.kind != tr::Entry::Kind::exchange)
            return;
        const tr::Exchange &exchange = entry.exchange;
        if (exchange.link != wanted || !exchange.complete || exchange.request.cut())
            return;
        RecordedExchange recorded;
        recorded.request = exchange.request.bytes;
        recorded.after_ms = 0;
        if (framing == Framing::usb) {
            std::optional<Bytes> reply = usb_reply_of(exchange);
            if (!reply)
                return;
            recorded.reply = std::move(*reply);
        } else {
            const Bytes &data = exchange.reply.bytes;
            recorded.reply = quenvo::serial_frame::encode(data.data(), static_cast<std::uint32_t>(data.size()));
        }
        if (exchange.duration_ms)
            recorded.after_ms = *exchange.duration_ms;
        recording.exchanges.push_back(std::move(recorded));
    });
    if (recording.exchanges.empty())
        throw std::runtime_error(std::string("the trace holds no ") +
                                 (framing == Framing::usb ? "USB" : "block-mode serial") + " exchange to replay");
    return recording;
}

} // namespace

const char recording_first_line[] = "# zelmic-sim recording";

std::string recording_header(Framing framing)
{
    return std::string(recording_first_line) + "\nlink " + framing_name(framing) + "\n";
}

std::string recording_line(const RecordedExchange &exchange)
{
    return "exchange at " + std::to_string(exchange.at_ms) + " after " +
           (exchange.after_ms ? std::to_string(*exchange.after_ms) : std::string("-")) + " request" +
           spaced_hex(exchange.request) + " reply" + spaced_hex(exchange.reply) + "\n";
}

Recording load_replay(std::istream &in, Framing trace_framing)
{
    std::string first;
    const std::streampos start = in.tellg();
    std::getline(in, first);
    in.clear();
    in.seekg(start);
    if (first.rfind(recording_first_line, 0) == 0)
        return read_recording(in);
    return read_trace(in, trace_framing);
}

} // namespace zelmic::sim
