// The exported trace calls.
#include "trace/trace.h"

using namespace zelmic;

ZELMICSPI_API void ZELMICSPI_CDECL LogData(const zelmicspi_char16 *prefix, const uint8_t *data, uint32_t length)
{
    trace::log_data(prefix, data, length);
}

extern "C" {

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_StartLogging(void)
{
    trace::start_logging();
    return ZELMICSPI_OK;
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetLogLine(zelmicspi_char16 *buffer, uint32_t bufferBytes)
{
    trace::copy_last_line(buffer, bufferBytes);
    return ZELMICSPI_OK;
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetLogCallback(void *callback)
{
    trace::set_callback(callback);
    return ZELMICSPI_OK;
}

} // extern "C"
