// The USB transport as the link sees it: a byte pipe per device id.
// What the link relies on (the rest of quenvoUSB is the application's):
//   write    0 when all bytes were written, anything else is a failure
//   read     0 when no error occurred, with count the bytes delivered, fewer
//            than wanted when the transport's time-out ran out first
//   purge    discards what the transport holds; its result is not examined
//   close, set_timeout   their result is the caller's result
#pragma once

#include <cstdint>

#include "quenvoUSB.h"
#include "zelmicspi.h"

// The library refuses a USB handle above ZELMICSPI_MAX_USB_ID before it
// calls the transport; it must be the highest id the transport hands out.
static_assert(ZELMICSPI_MAX_USB_ID == QUENVOUSB_MAX_HANDLE,
              "the public header's highest USB id is not the USB transport's");

namespace zelmic::transport::usb {

inline std::int32_t write(std::uint32_t handle, const std::uint8_t *buffer, std::uint32_t length)
{
    return QUENVOUSB_Write(handle, buffer, length);
}

inline std::int32_t read(std::uint32_t handle, std::uint8_t *buffer, std::uint32_t wanted, std::uint32_t *count)
{
    return QUENVOUSB_Read(handle, buffer, wanted, count);
}

inline void purge(std::uint32_t handle) { (void)QUENVOUSB_Purge(handle); }

inline std::int32_t close(std::uint32_t handle) { return QUENVOUSB_Close(handle); }

inline std::int32_t set_timeout(std::uint32_t handle, std::uint32_t milliseconds)
{
    return QUENVOUSB_SetTimeout(handle, milliseconds);
}

} // namespace zelmic::transport::usb
