// Serial link. In block mode the request passes unchanged and both
// directions are traced; otherwise command requests are rewritten in a copy,
// the identity fields replaced by a link class and the reply capacity, and
// nothing is traced.
#include <algorithm>
#include <iterator>
#include <cstring>

#include "process/buffer.h"
#include "link/link.h"
#include "trace/trace.h"
#include "trace_texts.h"
#include "transport/serial.h"
#include "wire_format.h"

namespace zelmic::link {

namespace {

constexpr std::uint32_t block_mode_timeout_ms = 10000;
constexpr std::uint32_t packet_mode_timeout_ms = 1000;
constexpr std::uint16_t link_class_1[] = {0x1008, 0x242E, 0x250A, 0x250F, 0x2512, 0x2514, 0x2515,
                                          0x2517, 0x251B, 0x2522, 0x2534, 0x253B, 0x2541, 0x256D,
                                          0x2605, 0x2800, 0x2906, 0x290A, 0x290E, 0x2919, 0x2920};
constexpr std::uint16_t link_class_2[] = {0x2900, 0x2921};

template <std::size_t N>
bool contains(const std::uint16_t (&words)[N], std::uint16_t word)
{
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// Link class of a command word, write flag included (see wire_format.h).
std::uint8_t link_class(std::uint16_t commandWord) noexcept
{
    if (contains(link_class_1, commandWord))
        return 1;
    if (contains(link_class_2, commandWord))
        return 2;
    return 0;
}

std::int32_t block_mode_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                                 std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received)
{
    trace::log(trace_text::serial_request, request, requestLength);
    std::int32_t result = transport::serial::transceive(handle, request, requestLength, reply, replyCapacity,
                                                        received, block_mode_timeout_ms);
    // A transport that claims more than the capacity is not believed beyond it.
    trace::log(trace_text::serial_reply, reply, std::min(*received, replyCapacity));
    return result;
}

std::int32_t packet_mode_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                                  std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received)
{
    // The caller's request is never changed: the rewrite goes into a copy.
    Buffer copy = Buffer::uninitialised(requestLength);
    if (requestLength > 0)
        std::memcpy(copy.data(), request, requestLength);
    std::uint8_t *bytes = copy.data();
    if (requestLength >= wire::command_header_size && bytes[0] == wire::command_lead_byte) {
        bytes[wire::rewrite_link_class_offset] = link_class(wire::load_le16(bytes + wire::command_word_offset));
        bytes[wire::rewrite_cleared_offset] = 0;
        wire::store_le32(bytes + wire::rewrite_capacity_offset, replyCapacity);
    }
    return transport::serial::transceive(handle, bytes, requestLength, reply, replyCapacity, received,
                                         packet_mode_timeout_ms);
}

} // namespace

std::int32_t serial_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                             std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received)
{
    if (transport::serial::is_blockmode())
        return block_mode_exchange(handle, request, requestLength, reply, replyCapacity, received);
    return packet_mode_exchange(handle, request, requestLength, reply, replyCapacity, received);
}

} // namespace zelmic::link
