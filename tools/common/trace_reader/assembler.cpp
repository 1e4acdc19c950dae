#include "assembler.h"

#include <algorithm>

#include "trace_texts.h"
#include "wire_format.h"

namespace zelmic::trace_reader {

void KeptBytes::add(const Bytes &more)
{
    const std::size_t room = max_kept_bytes - std::min(bytes.size(), max_kept_bytes);
    bytes.insert(bytes.end(), more.begin(), more.begin() + static_cast<std::ptrdiff_t>(std::min(room, more.size())));
    count += more.size();
}

namespace {

// A full byte line: one with fewer ends its run.
using trace_text::bytes_per_line;

bool is_failure(const TraceLine &line, Failure kind)
{
    return line.kind == LineKind::failure && line.failure == kind;
}

// A failure line that ends the exchange at this point of the USB link.
bool ends_here(const TraceLine &line, std::initializer_list<Failure> kinds)
{
    if (line.kind != LineKind::failure)
        return false;
    return std::find(kinds.begin(), kinds.end(), line.failure) != kinds.end();
}

} // namespace

void Assembler::open(Link link, std::uint64_t number)
{
    open_ = Entry{};
    open_.kind = Entry::Kind::exchange;
    open_.line = number;
    Exchange &exchange = open_.exchange;
    exchange.link = link;
    exchange.first_line = exchange.last_line = number;
    exchange.line_count = 1;
    if (!pending_call_.empty()) {
        ++exchange.line_count;
        exchange.call = std::move(pending_call_);
        exchange.call_line = pending_call_line_;
        pending_call_.clear();
    }
}

void Assembler::close(bool complete, std::optional<std::int32_t> result)
{
    if (stage_ == Stage::none)
        return;
    open_.exchange.complete = complete;
    open_.exchange.result = result;
    stage_ = Stage::none;
    sink_(open_);
}

void Assembler::emit_pending_call()
{
    if (pending_call_.empty())
        return;
    Entry entry;
    entry.kind = Entry::Kind::call_only;
    entry.line = pending_call_line_;
    entry.text = std::move(pending_call_);
    pending_call_.clear();
    sink_(entry);
}

void Assembler::pass_through(const RawLine &raw)
{
    Entry entry;
    entry.kind = Entry::Kind::line;
    entry.line = raw.number;
    entry.text.assign(raw.text);
    entry.cut = raw.cut;
    entry.unterminated = raw.unterminated;
    sink_(entry);
}

std::uint64_t Assembler::reply_expected() const
{
    const Exchange &exchange = open_.exchange;
    const std::uint32_t announced = exchange.announced.value_or(0);
    return exchange.capacity ? std::min(announced, *exchange.capacity) : announced;
}

bool Assembler::continue_usb(const TraceLine &line)
{
    Exchange &exchange = open_.exchange;
    auto note = [&](std::uint64_t number) { exchange.failures.push_back({line.failure, number, line.bytes}); };
    switch (stage_) {
    case Stage::usb_request:
        if (line.kind == LineKind::usb_request && last_line_full_) {
            exchange.request.add(line.bytes);
            last_line_full_ = line.bytes.size() == bytes_per_line;
            return true;
        }
        if (line.kind == LineKind::usb_written) {
            exchange.device = line.first;
            stage_ = Stage::usb_hunting;
            return true;
        }
        if (is_failure(line, Failure::write_data)) {
            note(exchange.last_line);
            close(true, failure_info(line.failure).result);
            return true;
        }
        return false;
    case Stage::usb_hunting:
        if (is_failure(line, Failure::byte_skipped) && line.bytes.size() == 1) {
            exchange.skipped.add(line.bytes);
            return true;
        }
        if (ends_here(line, {Failure::lead_error, Failure::lead_timeout, Failure::length_error,
                             Failure::length_short})) {
            note(exchange.last_line);
            close(true, failure_info(line.failure).result);
            return true;
        }
        if (line.kind == LineKind::usb_header) {
            exchange.announced = wire::load_le32(line.bytes.data());
            stage_ = Stage::usb_header;
            return true;
        }
        return false;
    case Stage::usb_header:
        if (line.kind == LineKind::data_length && !exchange.capacity) {
            exchange.capacity = line.second;
            return true;
        }
        if (is_failure(line, Failure::buffer_small) || is_failure(line, Failure::data_zero)) {
            note(exchange.last_line);
            return true;
        }
        if (ends_here(line, {Failure::data_error, Failure::data_short})) {
            note(exchange.last_line);
            close(true, failure_info(line.failure).result);
            return true;
        }
        if (line.kind == LineKind::usb_reply) {
            exchange.reply_seen = true;
            exchange.reply.add(line.bytes);
            stage_ = exchange.reply.count >= reply_expected() ? Stage::usb_replied : Stage::usb_reply;
            return true;
        }
        return false;
    case Stage::usb_reply:
        if (line.kind == LineKind::usb_reply && !line.bytes.empty()) {
            exchange.reply.add(line.bytes);
            if (exchange.reply.count >= reply_expected())
                stage_ = Stage::usb_replied;
            return true;
        }
        return false;
    case Stage::usb_replied:
        if (is_failure(line, Failure::surplus_read)) {
            note(exchange.last_line);
            stage_ = Stage::usb_surplus;
            return true;
        }
        if (ends_here(line, {Failure::surplus_error, Failure::surplus_short})) {
            note(exchange.last_line);
            close(true, failure_info(line.failure).result);
            return true;
        }
        [[fallthrough]];
    case Stage::usb_drained:
        if (line.kind == LineKind::duration) {
            exchange.duration_ms = line.first;
            close(true, 0);
            return true;
        }
        return false;
    case Stage::usb_surplus:
        if (line.kind == LineKind::usb_reply) {
            exchange.surplus.add(line.bytes);
            const std::uint64_t expected = exchange.announced.value_or(0) - reply_expected();
            if (exchange.surplus.count >= expected || line.bytes.size() < bytes_per_line)
                stage_ = Stage::usb_drained;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool Assembler::continues(const TraceLine &line, std::uint64_t number)
{
    // Counted before the line is looked at: a line that ends the exchange
    // sends it out at once.
    const std::uint64_t before = open_.exchange.last_line;
    open_.exchange.last_line = number;
    ++open_.exchange.line_count;
    bool taken = false;
    switch (stage_) {
    case Stage::none:
        break;
    case Stage::serial_request:
        if (line.kind == LineKind::serial_request && last_line_full_) {
            open_.exchange.request.add(line.bytes);
            last_line_full_ = line.bytes.size() == bytes_per_line;
            taken = true;
        } else if (line.kind == LineKind::serial_reply) {
            open_.exchange.reply_seen = true;
            open_.exchange.reply.add(line.bytes);
            last_line_full_ = line.bytes.size() == bytes_per_line;
            stage_ = Stage::serial_reply;
            taken = true;
        }
        break;
    case Stage::serial_reply:
        if (line.kind == LineKind::serial_reply && last_line_full_ && !line.bytes.empty()) {
            open_.exchange.reply.add(line.bytes);
            last_line_full_ = line.bytes.size() == bytes_per_line;
            taken = true;
        }
        break;
    default:
        taken = continue_usb(line);
        break;
    }
    if (!taken) {
        open_.exchange.last_line = before;
        --open_.exchange.line_count;
        return false;
    }
    // A block-mode reply line of fewer than ten bytes is the exchange's last.
    if (stage_ == Stage::serial_reply && !last_line_full_)
        close(true);
    return true;
}

void Assembler::begin(const TraceLine &line, const RawLine &raw)
{
    switch (line.kind) {
    case LineKind::typed_call:
    case LineKind::call_method:
        emit_pending_call();
        pending_call_.assign(line.call);
        pending_call_line_ = raw.number;
        return;
    case LineKind::usb_request:
        open(Link::usb, raw.number);
        open_.exchange.request.add(line.bytes);
        last_line_full_ = line.bytes.size() == bytes_per_line;
        stage_ = Stage::usb_request;
        return;
    case LineKind::serial_request:
        open(Link::serial_block, raw.number);
        open_.exchange.request.add(line.bytes);
        last_line_full_ = line.bytes.size() == bytes_per_line;
        stage_ = Stage::serial_request;
        return;
    case LineKind::failure:
        if (line.failure == Failure::write_header) {
            // The first line of the exchange, and its last: nothing was sent.
            open(Link::usb, raw.number);
            open_.exchange.failures.push_back({line.failure, raw.number, line.bytes});
            stage_ = Stage::usb_request;
            close(true, failure_info(line.failure).result);
            return;
        }
        break;
    default:
        break;
    }
    pass_through(raw);
}

void Assembler::line(const RawLine &raw)
{
    if (raw.cut || raw.text.size() > 512) {
        pass_through(raw);
        return;
    }
    classify(raw.text, scratch_);
    const TraceLine &line = scratch_;
    if (line.kind == LineKind::other) {
        pass_through(raw);
        return;
    }
    if (line.kind == LineKind::set_timeout) {
        // Set from outside any exchange; another thread may make one meanwhile.
        Entry entry;
        entry.kind = Entry::Kind::timeout;
        entry.line = raw.number;
        entry.text.assign(raw.text);
        entry.milliseconds = line.first;
        sink_(entry);
        return;
    }
    if (stage_ != Stage::none && continues(line, raw.number))
        return;
    // A block-mode exchange of a multiple of ten reply bytes ends here;
    // anything else the link would have ended itself.
    close(stage_ == Stage::serial_reply);
    begin(line, raw);
}

void Assembler::idle()
{
    if (stage_ == Stage::serial_reply)
        close(true);
}

void Assembler::finish()
{
    close(stage_ == Stage::serial_reply);
    emit_pending_call();
}

} // namespace zelmic::trace_reader
