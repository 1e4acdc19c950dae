#include "link/link.h"

namespace zelmic::link {

std::int32_t transceive(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                        std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received)
{
    if (handle == ZELMICSPI_INVALID_HANDLE)
        return ZELMICSPI_ERR_HANDLE;
    if (is_serial_handle(handle))
        return serial_exchange(handle, request, requestLength, reply, replyCapacity, received);
    if (handle > ZELMICSPI_MAX_USB_ID)
        return ZELMICSPI_ERR_HANDLE;
    return usb_exchange(handle, request, requestLength, reply, replyCapacity, received);
}

} // namespace zelmic::link
