/*
 * Refuses the invalid handle and USB ids out of range, then sends the exchange down the serial or
 * USB path and returns that path's result unchanged.
 */
#include "link/link.h"

namespace zelmic::link {

std::int32_t transceive(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                        std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received, Count count)
{
    // This handle has bit 28 set too, so the serial test below would accept it if it came first.
    if (handle == ZELMICSPI_INVALID_HANDLE)
        return ZELMICSPI_ERR_HANDLE;
    if (is_serial_handle(handle)) {
        const std::int32_t result = serial_exchange(handle, request, requestLength, reply, replyCapacity, received);
        if (count == Count::at_most_capacity && *received > replyCapacity)
            *received = replyCapacity;
        return result;
    }
    if (handle > ZELMICSPI_MAX_USB_ID)
        return ZELMICSPI_ERR_HANDLE;
    return usb_exchange(handle, request, requestLength, reply, replyCapacity, received);
}

} // namespace zelmic::link
