// Generic command access: any command code, read, written or invoked. Each
// call judges the reply by its own rule.
#include <algorithm>
#include <cstring>

#include "commands/commands.h"
#include "trace/trace.h"
#include "trace_texts.h"
#include "zelmicspi.h"

namespace zelmic::commands {

namespace {
constexpr auto status_word_size = static_cast<std::uint32_t>(wire::status_word_size);
constexpr std::uint32_t write_reply_capacity = 32;
constexpr std::uint32_t call_method_reply_capacity = 1024;
constexpr auto call_method_reply_size = static_cast<std::uint32_t>(wire::call_method_reply_size);

std::uint32_t request_length(const Buffer &request) { return static_cast<std::uint32_t>(request.size()); }

// The result of a call whose reply is a status word: a missing word is a
// length failure, a word other than 0 is the result, and otherwise the
// exchange's own result stands. The length test comes first: an exchange
// that failed before any reply arrived is reported as a missing status word
// too.
std::int32_t status_word_result(std::int32_t exchanged, const Buffer &reply, std::uint32_t received)
{
    if (received < status_word_size)
        return ZELMICSPI_ERR_LENGTH;
    if (std::int32_t status = read_status_word(reply.data()); status != 0)
        return status;
    return exchanged;
}
} // namespace

std::int32_t simple_read(std::uint32_t handle, std::uint32_t command, std::uint8_t *buffer, std::uint32_t bufferSize,
                         std::uint32_t *received)
{
    const Buffer request = build_request(command, false, nullptr, 0);
    // received is handed over as the caller left it; no test of the reply.
    return locked_exchange(handle, request.data(), request_length(request), buffer, bufferSize, received,
                           link::Count::at_most_capacity);
}

std::int32_t simple_write(std::uint32_t handle, std::uint32_t command, const std::uint8_t *data,
                          std::uint32_t length)
{
    const Buffer request = build_request(command, true, data, length);
    Buffer reply = Buffer::zeroed(write_reply_capacity);
    std::uint32_t received = 0;
    const std::int32_t result = locked_exchange(handle, request.data(), request_length(request), reply.data(),
                                                write_reply_capacity, &received);
    return status_word_result(result, reply, received);
}

std::int32_t simple_read_write(std::uint32_t handle, std::uint32_t command, std::uint32_t writeFlag,
                               const std::uint8_t *txData, std::uint32_t txLength, std::uint8_t *rxBuffer,
                               std::uint32_t rxSize, std::uint32_t *received)
{
    const Buffer request = build_request(command, writeFlag != 0, txData, txLength);
    // Zero-filled, like the payload when no data is given: after an exchange
    // that failed while the caller's count still held an old value, what is
    // copied out or read as a status word is zeros, never stale heap bytes.
    const std::uint32_t capacity = rxSize > 0 ? rxSize : status_word_size;
    Buffer reply = Buffer::zeroed(capacity);
    const std::int32_t result =
        locked_exchange(handle, request.data(), request_length(request), reply.data(), capacity, received,
                        link::Count::at_most_capacity);
    if (rxSize > 0) {
        const std::uint32_t count = std::min(*received, rxSize);
        if (count > 0)
            std::memcpy(rxBuffer, reply.data(), count);
        return result;
    }
    return status_word_result(result, reply, *received);
}

std::int32_t call_method(std::uint32_t handle, std::int32_t *result, std::uint32_t command,
                         const std::uint8_t *data, std::uint32_t length)
{
    trace::log(trace_text::call_method);
    const Buffer request = build_request(command, false, data, length);
    // Zero-filled like the other reply areas: a serial transport's count is
    // handed on as it says, so the value is never read from stale heap bytes.
    Buffer reply = Buffer::zeroed(call_method_reply_capacity);
    std::uint32_t received = 0;
    const std::int32_t exchanged = locked_exchange(handle, request.data(), request_length(request), reply.data(),
                                                   call_method_reply_capacity, &received);
    if (exchanged != ZELMICSPI_OK)
        return exchanged;
    if (received != call_method_reply_size)
        return ZELMICSPI_ERR_LENGTH;
    *result = read_status_word(reply.data());
    return ZELMICSPI_OK;
}

} // namespace zelmic::commands
