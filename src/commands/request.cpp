#include <cstdint>
#include <cstring>
#include <new>

#include "commands/commands.h"
#include "process/state.h"
#include "link/link.h"
#include "zelmicspi.h"

namespace zelmic::commands {

static_assert(ZELMICSPI_WRITE_FLAG == wire::command_write_flag, "the public header's write flag is the wire's");

Buffer build_request(std::uint32_t command, bool write, const std::uint8_t *payload, std::uint32_t length)
{
    // The request's length travels as a 32-bit count: a payload too long for
    // the header to be added is a request that can't be obtained, never one
    // whose length wraps around.
    if (length > UINT32_MAX - wire::command_header_size)
        throw std::bad_alloc();
    Buffer request = Buffer::zeroed(static_cast<std::size_t>(length) + wire::command_header_size);
    std::uint8_t *bytes = request.data();
    const std::uint16_t ident = process::current_ident.load(std::memory_order_relaxed);
    const std::uint32_t serial = process::current_serial_number.load(std::memory_order_relaxed);
    const std::uint32_t word = (command & 0xFFFFu) | (write ? wire::command_write_flag : 0u);
    bytes[0] = wire::command_lead_byte;
    wire::store_le16(bytes + wire::command_ident_offset, ident);
    wire::store_le32(bytes + wire::command_serial_number_offset, serial);
    wire::store_le16(bytes + wire::command_word_offset, static_cast<std::uint16_t>(word));
    if (payload != nullptr && length > 0)
        std::memcpy(bytes + wire::command_payload_offset, payload, length);
    return request;
}

std::int32_t locked_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                             std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received,
                             link::Count count)
{
    process::ExchangeGuard guard;
    return link::transceive(handle, request, requestLength, reply, replyCapacity, received, count);
}

} // namespace zelmic::commands
