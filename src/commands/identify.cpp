// Identification: one-byte requests whose replies fill the current identity.
#include "commands/commands.h"
#include "frame/state.h"
#include "zelmicspi.h"

namespace zelmic::commands {

namespace {
constexpr std::uint8_t ident_request = 0x42;
constexpr std::uint8_t serial_number_request = 0x40;
constexpr std::uint32_t ident_reply_size = 6;
constexpr std::uint32_t serial_number_reply_size = 8;
} // namespace

std::int32_t get_ident(std::uint32_t handle, std::uint16_t *ident)
{
    std::uint8_t reply[ident_reply_size] = {};
    std::uint32_t received = 0;
    std::int32_t result = locked_exchange(handle, &ident_request, 1, reply, ident_reply_size, &received);
    if (result != ZELMICSPI_OK)
        return result;
    if (received != ident_reply_size)
        return ZELMICSPI_ERR_LENGTH;
    const auto value = load_le16(reply + 4);
    *ident = value;
    frame::current_ident.store(value, std::memory_order_relaxed);
    // The ident is taken whatever the status word says.
    return read_status_word(reply);
}

std::int32_t get_serial_number(std::uint32_t handle, std::uint32_t *serialNumber)
{
    std::uint8_t reply[serial_number_reply_size] = {};
    std::uint32_t received = 0;
    std::int32_t result =
        locked_exchange(handle, &serial_number_request, 1, reply, serial_number_reply_size, &received);
    if (result != ZELMICSPI_OK)
        return result;
    if (received != serial_number_reply_size)
        return ZELMICSPI_ERR_LENGTH;
    const std::uint32_t value = load_le32(reply + 4);
    *serialNumber = value;
    frame::current_serial_number.store(value, std::memory_order_relaxed);
    // This reply's status word is not examined.
    return ZELMICSPI_OK;
}

} // namespace zelmic::commands
