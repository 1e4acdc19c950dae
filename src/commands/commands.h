// Device commands: command requests, identification, generic and typed
// calls. The internal calls may throw std::bad_alloc; the exported wrappers
// turn it into the entering call's result code, so an allocation that fails
// deep inside (the surplus area under a typed setter, say) abandons the
// whole call at once.
#pragma once

#include <cstdint>

#include "process/buffer.h"
#include "link/link.h"
#include "wire_format.h"
#include "zelmicspi.h"

namespace zelmic::commands {

// A command request (wire_format.h) stamped with the current ident and
// serial number of this moment, the command word (code with the write flag
// for a write), then length payload bytes copied from payload, or zeros when
// payload is null.
Buffer build_request(std::uint32_t command, bool write, const std::uint8_t *payload, std::uint32_t length);

// One exchange under the exchange lock, the only place the command calls take it.
std::int32_t locked_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                             std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received,
                             link::Count count = link::Count::as_reported);

std::int32_t get_ident(std::uint32_t handle, std::uint16_t *ident);
std::int32_t get_serial_number(std::uint32_t handle, std::uint32_t *serialNumber);

std::int32_t simple_read(std::uint32_t handle, std::uint32_t command, std::uint8_t *buffer, std::uint32_t bufferSize,
                         std::uint32_t *received);
std::int32_t simple_write(std::uint32_t handle, std::uint32_t command, const std::uint8_t *data,
                          std::uint32_t length);
std::int32_t simple_read_write(std::uint32_t handle, std::uint32_t command, std::uint32_t writeFlag,
                               const std::uint8_t *txData, std::uint32_t txLength, std::uint8_t *rxBuffer,
                               std::uint32_t rxSize, std::uint32_t *received);
std::int32_t call_method(std::uint32_t handle, std::int32_t *result, std::uint32_t command,
                         const std::uint8_t *data, std::uint32_t length);

// Typed getters: read command into value, accepted when exactly size bytes came.
std::int32_t get_value(std::uint32_t handle, const char *traceLine, std::uint32_t command, std::uint8_t *value,
                       std::uint32_t size);
std::int32_t set_record(std::uint32_t handle, const char *traceLine, std::uint32_t command,
                        const std::uint8_t (&record)[ZELMICSPI_RECORD_SIZE]);
std::int32_t get_box_list(std::uint32_t handle, std::uint8_t *leading, std::uint8_t *list, std::uint32_t capacity);

using wire::read_status_word;

} // namespace zelmic::commands
