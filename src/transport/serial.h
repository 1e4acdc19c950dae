// The serial transport as the link sees it: one whole exchange per call.
// What the link relies on:
//   is_blockmode   non-zero while the transport is in block mode, asked anew
//                  for every exchange
//   transceive     sends the request, places up to replyCapacity reply bytes
//                  in reply, sets received; its result is passed through
//   close          its result is the caller's result
#pragma once

#include <cstdint>

#include "quenvoSerial.h"
#include "zelmicspi.h"

// The public header tells a host how to tell the handle kinds apart without
// the transports' headers; it must say what the serial transport hands out.
static_assert(ZELMICSPI_SERIAL_HANDLE_BIT == QUENVOSERIAL_HANDLE_BIT,
              "the public header's serial handle bit is not the serial transport's");

namespace zelmic::transport::serial {

inline bool is_blockmode() { return QUENVOSERIAL_IsBlockmode() != 0; }

inline std::int32_t transceive(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                               std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received,
                               std::uint32_t timeoutMs)
{
    return QUENVOSERIAL_Transceive(handle, request, requestLength, reply, replyCapacity, received, timeoutMs);
}

inline std::int32_t close(std::uint32_t handle) { return QUENVOSERIAL_Close(handle); }

} // namespace zelmic::transport::serial
