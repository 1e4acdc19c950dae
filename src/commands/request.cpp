#include <cstdint>
#include <cstring>
#include <new>

#include "commands/commands.h"
#include "frame/byte_order.h"
#include "frame/state.h"
#include "link/link.h"
#include "zelmicspi.h"

namespace zelmic::commands {

Buffer build_request(std::uint32_t command, bool write, const std::uint8_t *payload, std::uint32_t length)
{
    // The request's length travels as a 32-bit count: a payload too long for
    // the header to be added is a request that can't be obtained, never one
    // whose length wraps around.
    if (length > UINT32_MAX - request_header_size)
        throw std::bad_alloc();
    Buffer request = Buffer::zeroed(static_cast<std::size_t>(length) + request_header_size);
    std::uint8_t *bytes = request.data();
    const std::uint16_t ident = frame::current_ident.load(std::memory_order_relaxed);
    const std::uint32_t serial = frame::current_serial_number.load(std::memory_order_relaxed);
    const std::uint32_t word = (command & 0xFFFFu) | (write ? ZELMICSPI_WRITE_FLAG : 0u);
    bytes[0] = command_lead_byte;
    store_le16(bytes + 1, ident);
    store_le32(bytes + 3, serial);
    store_le16(bytes + 7, static_cast<std::uint16_t>(word));
    if (payload != nullptr && length > 0)
        std::memcpy(bytes + request_header_size, payload, length);
    return request;
}

std::int32_t locked_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                             std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received)
{
    frame::ExchangeGuard guard;
    return link::transceive(handle, request, requestLength, reply, replyCapacity, received);
}

} // namespace zelmic::commands
