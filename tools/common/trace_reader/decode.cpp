#include "decode.h"

#include "command_code.h"
#include "trace_texts.h"
#include "wire_format.h"

namespace zelmic::trace_reader {

DecodedRequest decode_request(const Exchange &exchange)
{
    DecodedRequest decoded;
    const Bytes &bytes = exchange.request.bytes;
    const std::uint64_t count = exchange.request.count;
    if (count == 1 && bytes[0] == wire::ident_request) {
        decoded.kind = RequestKind::ident;
    } else if (count == 1 && bytes[0] == wire::serial_number_request) {
        decoded.kind = RequestKind::serial_number;
    } else if (count >= wire::command_header_size && bytes[0] == wire::command_lead_byte) {
        decoded.kind = RequestKind::command;
        decoded.ident = wire::load_le16(&bytes[wire::command_ident_offset]);
        decoded.serial_number = wire::load_le32(&bytes[wire::command_serial_number_offset]);
        const std::uint16_t word = wire::load_le16(&bytes[wire::command_word_offset]);
        decoded.write = (word & wire::command_write_flag) != 0;
        decoded.code = static_cast<std::uint16_t>(word & ~wire::command_write_flag);
        decoded.name = tool::command_name(decoded.code);
        decoded.payload_offset = wire::command_payload_offset;
        decoded.payload_length = count - wire::command_header_size;
    }
    return decoded;
}

std::string request_label(const DecodedRequest &request)
{
    switch (request.kind) {
    case RequestKind::ident:
        return "ident";
    case RequestKind::serial_number:
        return "serial number";
    case RequestKind::command: {
        std::string label = (request.write ? "write " : "read ") + tool::format_command_code(request.code);
        if (!request.name.empty())
            label += " " + request.name;
        return label;
    }
    case RequestKind::other:
        break;
    }
    return "other";
}

ReplyValue read_reply(const Exchange &exchange, const DecodedRequest &request)
{
    ReplyValue value;
    const Bytes &reply = exchange.reply.bytes;
    const std::uint64_t count = exchange.reply.count;
    auto status_word = [&] { return wire::read_status_word(reply.data()); };
    const bool typed_set = exchange.call.rfind(trace_text::typed_set, 0) == 0;
    const bool typed_get = exchange.call.rfind(trace_text::typed_get, 0) == 0;
    if (exchange.call == trace_text::call_method) {
        // Taken only when the reply is exactly as long as a method's.
        if (count == wire::call_method_reply_size) {
            value.name = "value";
            value.value = status_word();
        }
        return value;
    }
    switch (request.kind) {
    case RequestKind::ident:
        if (count >= wire::ident_reply_size) {
            value.status = status_word();
            value.name = "ident";
            value.value = wire::load_le16(reply.data() + wire::ident_reply_ident_offset);
        }
        break;
    case RequestKind::serial_number:
        if (count >= wire::serial_number_reply_size) {
            value.status = status_word();
            value.name = "serial_number";
            value.value = wire::load_le32(reply.data() + wire::serial_number_reply_value_offset);
        }
        break;
    case RequestKind::command:
        // A write's reply starts with the status word: the setters' rule,
        // and SimpleWrite's and SimpleReadWrite's for writes.
        if ((typed_set || (request.write && !typed_get)) && count >= 4)
            value.status = status_word();
        break;
    case RequestKind::other:
        break;
    }
    return value;
}

} // namespace zelmic::trace_reader
