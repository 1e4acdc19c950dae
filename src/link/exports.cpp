// The exported link calls.
#include "process/exported.h"
#include "link/link.h"
#include "trace/trace.h"
#include "trace_texts.h"
#include "transport/serial.h"
#include "transport/usb.h"

using namespace zelmic;

extern "C" {

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_TransceiveData(uint32_t handle, const uint8_t *request,
                                                              uint32_t requestLength, uint8_t *reply,
                                                              uint32_t replyCapacity, uint32_t *received)
{
    // The count is capped for the application: a serial transport that reports 300 for a capacity
    // of 256 yields 256 here, while a caller using the default count would see 300.
    return process::unguarded(
        [&] { return link::transceive(handle, request, requestLength, reply, replyCapacity, received,
                                      link::Count::at_most_capacity); });
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_Close(uint32_t handle)
{
    // Classified by bit 28 alone: the invalid handle goes to the serial transport.
    if (link::is_serial_handle(handle))
        return transport::serial::close(handle);
    return transport::usb::close(handle);
}

ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetTimeout(uint32_t handle, uint32_t milliseconds)
{
    // The time-out can't be changed for a serial handle: each serial exchange passes its own,
    // 10000 ms in block mode and 1000 ms otherwise, so the value is dropped untraced and the call
    // still succeeds.
    if (link::is_serial_handle(handle))
        return ZELMICSPI_OK;
    trace::message(trace_text::timeout_set, milliseconds);
    return transport::usb::set_timeout(handle, milliseconds);
}

} // extern "C"
