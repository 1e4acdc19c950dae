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
