// Typed setting calls: fixed command codes for the box serial number, the
// NO2 addition, the O2 reference and the box list.
#include <cstring>

#include "commands/commands.h"
#include "trace/trace.h"
#include "trace_texts.h"
#include "zelmicspi.h"

namespace zelmic::commands {

std::int32_t get_value(std::uint32_t handle, const char *traceLine, std::uint32_t command, std::uint8_t *value,
                       std::uint32_t size)
{
    trace::log(traceLine);
    const Buffer request = build_request(command, false, nullptr, 0);
    std::uint32_t received = 0;
    // The reply goes straight into the caller's buffer; on USB a longer
    // reply is cut to size and so accepted.
    const std::int32_t result =
        locked_exchange(handle, request.data(), static_cast<std::uint32_t>(request.size()), value, size, &received);
    if (result != ZELMICSPI_OK)
        return result;
    return received == size ? ZELMICSPI_OK : ZELMICSPI_ERR_LENGTH;
}

std::int32_t set_record(std::uint32_t handle, const char *traceLine, std::uint32_t command,
                        const std::uint8_t (&record)[ZELMICSPI_RECORD_SIZE])
{
    trace::log(traceLine);
    return simple_write(handle, command, record, sizeof record);
}

std::int32_t get_box_list(std::uint32_t handle, std::uint8_t *leading, std::uint8_t *list, std::uint32_t capacity)
{
    // 2n + 1 in 32 bits, as the instrument's protocol counts it.
    const auto reply_size = static_cast<std::uint32_t>(wire::box_list_entries_offset +
                                                       wire::box_list_entry_size * capacity);
    Buffer reply = Buffer::zeroed(reply_size);
    trace::log(trace_text::get_box_list);
    std::uint32_t received = 0;
    const std::int32_t result =
        simple_read_write(handle, ZELMICSPI_CMD_LIST_BOX, 0, nullptr, 0, reply.data(), reply_size, &received);
    if (result != ZELMICSPI_OK)
        return result;
    if (received == 0)
        return ZELMICSPI_ERR_EMPTY;
    // received is at most reply_size: simple_read_write counts no more than
    // the capacity it was given, whatever a transport claims.
    *leading = reply.data()[0];
    if (received > wire::box_list_entries_offset)
        std::memcpy(list, reply.data() + wire::box_list_entries_offset, received - wire::box_list_entries_offset);
    return ZELMICSPI_OK;
}

} // namespace zelmic::commands
