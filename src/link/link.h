// The device link: one request out, one reply in, per call.
// These may throw std::bad_alloc (the surplus area, the serial copy); the
// exported calls decide what that becomes for the application.
#pragma once

#include <cstdint>

#include "zelmicspi.h"

namespace zelmic::link {

constexpr bool is_serial_handle(std::uint32_t handle) { return (handle & ZELMICSPI_SERIAL_HANDLE_BIT) != 0; }

// What the count handed back may say. An application is handed no more than
// the capacity, for nothing beyond it is placed in reply; the library's own
// calls judge a serial transport's figure as it comes, so that one claiming
// more than was asked for still fails their length tests.
enum class Count { as_reported, at_most_capacity };

// Check the handle and route the exchange to the USB or the serial link.
// (The USB link never counts more than the capacity.)
std::int32_t transceive(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                        std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received,
                        Count count = Count::as_reported);

// USB framing, for device ids 0 to 32.
std::int32_t usb_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                          std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received);

// The serial transport, for handles with bit 28 set.
std::int32_t serial_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                             std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received);

} // namespace zelmic::link
