// The exported command calls. The three guarded calls turn any exception
// into ZELMICSPI_ERR_EXCEPTION; the others report out of memory as
// ZELMICSPI_ERR_LENGTH.
#include <string_view>

#include "commands/commands.h"
#include "process/exported.h"
#include "trace_texts.h"

using namespace zelmic;

namespace {

// The trace names a typed call by its command's name in the public header's
// list; checked here, where each call's line meets its code.
constexpr std::string_view command_name(std::uint32_t code)
{
#define ZELMIC_NAME_OF(constant, name)                                                                           \
    if (code == (constant))                                                                                      \
        return name;
    ZELMICSPI_COMMAND_CODES(ZELMIC_NAME_OF)
#undef ZELMIC_NAME_OF
    return {};
}

constexpr bool announces(std::string_view line, std::string_view prefix, std::uint32_t code)
{
    return trace_text::names_one_call(line, prefix) && line.substr(prefix.size()) == command_name(code);
}

static_assert(announces(trace_text::get_serial_box, trace_text::typed_get, ZELMICSPI_CMD_SERIAL));
static_assert(announces(trace_text::get_no2_addition, trace_text::typed_get, ZELMICSPI_CMD_NO2_ADDITION));
static_assert(announces(trace_text::set_no2_addition, trace_text::typed_set, ZELMICSPI_CMD_NO2_ADDITION));
static_assert(announces(trace_text::get_o2_ref, trace_text::typed_get, ZELMICSPI_CMD_O2REF));
static_assert(announces(trace_text::set_o2_ref, trace_text::typed_set, ZELMICSPI_CMD_O2REF));
static_assert(announces(trace_text::get_box_list, trace_text::typed_get, ZELMICSPI_CMD_LIST_BOX));

} // namespace

extern "C" {

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetIdent(uint32_t handle, uint16_t *ident)
{
    return process::unguarded([&] { return commands::get_ident(handle, ident); });
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetSerialNumber(uint32_t handle, uint32_t *serialNumber)
{
    return process::unguarded([&] { return commands::get_serial_number(handle, serialNumber); });
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_CallMethod(uint32_t handle, int32_t *result, uint32_t command,
                                                          const uint8_t *data, uint32_t length)
{
    return process::unguarded([&] { return commands::call_method(handle, result, command, data, length); });
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetSerialNumberBox(uint32_t handle, uint8_t *serial)
{
    return process::unguarded(
        [&] { return commands::get_value(handle, trace_text::get_serial_box, ZELMICSPI_CMD_SERIAL, serial,
                                   ZELMICSPI_BOX_SERIAL_SIZE); });
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetNO2Addition(uint32_t handle, zelmicspi_record7 record)
{
    return process::guarded([&] {
        return commands::set_record(handle, trace_text::set_no2_addition, ZELMICSPI_CMD_NO2_ADDITION,
                                    record.bytes);
    });
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetNO2Addition(uint32_t handle, zelmicspi_record7 *record)
{
    return process::unguarded([&] {
        return commands::get_value(handle, trace_text::get_no2_addition, ZELMICSPI_CMD_NO2_ADDITION,
                                   record->bytes, sizeof record->bytes);
    });
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetO2Ref(uint32_t handle, zelmicspi_record7 record)
{
    return process::guarded(
        [&] { return commands::set_record(handle, trace_text::set_o2_ref, ZELMICSPI_CMD_O2REF, record.bytes); });
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetO2Ref(uint32_t handle, zelmicspi_record7 *record)
{
    return process::unguarded([&] {
        return commands::get_value(handle, trace_text::get_o2_ref, ZELMICSPI_CMD_O2REF, record->bytes,
                                   sizeof record->bytes);
    });
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetBoxList(uint32_t handle, uint8_t *leading, uint8_t *list,
                                                          uint32_t capacity)
{
    return process::guarded([&] { return commands::get_box_list(handle, leading, list, capacity); });
}

} // extern "C"

ZELMICSPI_API int32_t ZELMICSPI_CDECL SimpleRead(uint32_t handle, uint32_t command, uint8_t *buffer,
                                                 uint32_t bufferSize, uint32_t *received)
{
    return process::unguarded([&] { return commands::simple_read(handle, command, buffer, bufferSize, received); });
}

ZELMICSPI_API int32_t ZELMICSPI_CDECL SimpleWrite(uint32_t handle, uint32_t command, const uint8_t *data,
                                                  uint32_t length)
{
    return process::unguarded([&] { return commands::simple_write(handle, command, data, length); });
}

ZELMICSPI_API int32_t ZELMICSPI_CDECL SimpleReadWrite(uint32_t handle, uint32_t command, uint32_t writeFlag,
                                                      const uint8_t *txData, uint32_t txLength, uint8_t *rxBuffer,
                                                      uint32_t rxSize, uint32_t *received)
{
    return process::unguarded([&] {
        return commands::simple_read_write(handle, command, writeFlag, txData, txLength, rxBuffer, rxSize,
                                           received);
    });
}
