// Identification: one-byte requests whose replies fill the current identity.
#include "commands/commands.h"
#include "process/state.h"
#include "zelmicspi.h"

namespace zelmic::commands {

std::int32_t get_ident(std::uint32_t handle, std::uint16_t *ident)
{
    std::uint8_t reply[wire::ident_reply_size] = {};
    std::uint32_t received = 0;
    std::int32_t result = locked_exchange(handle, &wire::ident_request, 1, reply, wire::ident_reply_size, &received);
    if (result != ZELMICSPI_OK)
        return result;
    if (received != wire::ident_reply_size)
        return ZELMICSPI_ERR_LENGTH;
    const auto value = wire::load_le16(reply + wire::ident_reply_ident_offset);
    *ident = value;
    process::current_ident.store(value, std::memory_order_relaxed);
    // The ident is taken whatever the status word says.
    return read_status_word(reply);
}

std::int32_t get_serial_number(std::uint32_t handle, std::uint32_t *serialNumber)
{
    std::uint8_t reply[wire::serial_number_reply_size] = {};
    std::uint32_t received = 0;
    std::int32_t result =
        locked_exchange(handle, &wire::serial_number_request, 1, reply, wire::serial_number_reply_size, &received);
    if (result != ZELMICSPI_OK)
        return result;
    if (received != wire::serial_number_reply_size)
        return ZELMICSPI_ERR_LENGTH;
    const std::uint32_t value = wire::load_le32(reply + wire::serial_number_reply_value_offset);
    *serialNumber = value;
    process::current_serial_number.store(value, std::memory_order_relaxed);
    // This reply's status word is not examined.
    return ZELMICSPI_OK;
}

} // namespace zelmic::commands
