// What the bytes of an exchange say: the request as the command layer built
// it, and the reply as the call's rule reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exchange.h"

namespace zelmic::trace_reader {

enum class RequestKind {
    ident,         // 0x42: the instrument's ident
    serial_number, // 0x40: the instrument's serial number
    command,       // 0x4F: a command request
    other,         // anything else an application sent
};

struct DecodedRequest {
    RequestKind kind = RequestKind::other;
    // command only
    std::uint16_t ident = 0;
    std::uint32_t serial_number = 0;
    std::uint16_t code = 0; // the command word without the write flag
    bool write = false;
    std::string name;       // the command code's name, where known
    std::size_t payload_offset = 0; // into the request's kept bytes
    std::uint64_t payload_length = 0;
};

DecodedRequest decode_request(const Exchange &exchange);

// "ident", "serial number", "read 0x2506 QUENVO_NO2_ADDITION", "write 0x1234",
// "other": what counts group by.
std::string request_label(const DecodedRequest &request);

// What the reply says under the rule of the call that made the exchange.
struct ReplyValue {
    std::optional<std::int32_t> status; // the status word, where the rule has one
    std::optional<std::string> name;    // "ident", "serial_number", "value" (CallMethod's)
    std::int64_t value = 0;
};

ReplyValue read_reply(const Exchange &exchange, const DecodedRequest &request);

} // namespace zelmic::trace_reader
