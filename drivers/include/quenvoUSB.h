/**
 * @file quenvoUSB.h
 * @brief quenvoUSB - the USB transport: a byte pipe to the instrument, as a
 * USB-serial chip presents it (a tty on POSIX, a COM port on Windows).
 *
 * The library (zelmicspi.h) opens nothing itself: an application opens its
 * USB connection with QUENVOUSB_Open() and passes the handle to the
 * library's calls, which then read and write through this transport. The
 * line is raw 8N1 without flow control, the modem lines ignored; all
 * waiting is against a monotonic deadline; on POSIX a device is opened with
 * `O_NOCTTY | O_CLOEXEC` and an exclusive lock. Result codes: quenvo.h.
 *
 * Handles are USB device ids, the lowest free id from 0 to 32. Every call is
 * safe from several threads. A handle closed while another thread's call on
 * it is under way stays usable by that call; the device is closed once the
 * call returns. Reads and writes on one handle may run at the same time;
 * reads on one handle are served one after the other, as are writes.
 *
 * Every call but Open returns QUENVO_ERR_HANDLE for a handle that is not
 * open.
 */
#ifndef QUENVOUSB_H
#define QUENVOUSB_H

#include "quenvo.h"

/** The highest USB device id, so at most 33 devices are open at once. */
#define QUENVOUSB_MAX_HANDLE 32u
/** A new handle's read time-out, until QUENVOUSB_SetTimeout() sets another. */
#define QUENVOUSB_DEFAULT_TIMEOUT_MS 1000u

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Open a USB device and store its id in *handle. The device is a tty path
 * (on Windows `COM3` or `\\.\COM3`); it is set raw, 8 data bits, no parity,
 * 1 stop bit at baudRate (0: 115200), and the input waiting on the line (an
 * earlier user's late reply) is discarded. Returns 0, QUENVO_ERR_ARGUMENT (NULL pointer, unsupported rate),
 * QUENVO_ERR_OPEN or QUENVO_ERR_NO_HANDLE.
 *
 * A line at a serial device server is named socket://HOST:PORT (raw TCP:
 * the rate is checked but the server keeps its own) or rfc2217://HOST:PORT
 * (Telnet with the COM port option: the server's line is set to baudRate,
 * 8N1, no flow control, and Purge purges it too). HOST is a name, an IPv4
 * address or [IPV6]. The open connects within 3 s, the option agreed and the
 * settings confirmed, or fails with QUENVO_ERR_OPEN; a malformed name fails
 * the same way. The connection sends each write at once (no Nagle delay)
 * and is kept alive; a server that closes it is a vanished device
 * (QUENVO_ERR_IO). Close waits up to 0.5 s for the server to end it.
 *
 * @param device a tty path, a COM port, or a device server's line
 *        (socket://HOST:PORT, rfc2217://HOST:PORT)
 * @param baudRate one of #QUENVO_BAUD_RATES, or 0 for #QUENVO_DEFAULT_BAUD
 * @param[out] handle the lowest free USB device id, 0 to
 *             #QUENVOUSB_MAX_HANDLE; left alone on failure
 * @return #QUENVO_OK, #QUENVO_ERR_ARGUMENT, #QUENVO_ERR_OPEN or
 *         #QUENVO_ERR_NO_HANDLE
 */
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Open(const char *device, uint32_t baudRate, uint32_t *handle);

/**
 * Write all length bytes, or fail with QUENVO_ERR_IO: on an error, a vanished
 * device, or a device that takes no byte for the handle's time-out (at least
 * 1000 ms). A length of 0 writes nothing and succeeds; buffer may then be
 * NULL. QUENVO_ERR_ARGUMENT for a NULL buffer with a length.
 *
 * @param handle an open USB handle
 * @param buffer the bytes to write
 * @param length how many
 * @return #QUENVO_OK, #QUENVO_ERR_HANDLE, #QUENVO_ERR_ARGUMENT or
 *         #QUENVO_ERR_IO
 */
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Write(uint32_t handle, const uint8_t *buffer, uint32_t length);

/**
 * Wait until wanted bytes arrived or the handle's time-out, counted from the
 * call's start, ran out. Returns 0 with *count set to the bytes delivered
 * (fewer than wanted on a time-out); QUENVO_ERR_IO on an I/O error or a
 * vanished device, with *count the bytes delivered before it.
 * QUENVO_ERR_ARGUMENT when count is NULL, or buffer is NULL with wanted > 0.
 *
 * The transport reads ahead: what arrived beyond wanted is kept for the next
 * Read, which takes it without touching the device. Bytes already fetched
 * are delivered before a vanished device is reported.
 *
 * @param handle an open USB handle
 * @param[out] buffer room for wanted bytes
 * @param wanted how many bytes to wait for
 * @param[out] count the bytes delivered
 * @return #QUENVO_OK (also on a time-out: see *count),
 *         #QUENVO_ERR_HANDLE, #QUENVO_ERR_ARGUMENT or #QUENVO_ERR_IO
 */
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Read(uint32_t handle, uint8_t *buffer, uint32_t wanted, uint32_t *count);

/** Discard what is waiting in both directions, including bytes the transport
 * has read ahead but not yet delivered.
 * @param handle an open USB handle
 * @return #QUENVO_OK, #QUENVO_ERR_HANDLE or #QUENVO_ERR_IO */
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Purge(uint32_t handle);

/** Close the handle; its id becomes free, and the next open may get it.
 * ZELMICSPI_Close() does the same for either transport's handle.
 * @param handle an open USB handle
 * @return #QUENVO_OK or #QUENVO_ERR_HANDLE */
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Close(uint32_t handle);

/** Set the read time-out of a handle (default 1000 ms). With 0, Read returns
 * at once with what has arrived. ZELMICSPI_SetTimeout() sets it too, and
 * traces it.
 * @param handle an open USB handle
 * @param milliseconds the time-out of each later QUENVOUSB_Read()
 * @return #QUENVO_OK or #QUENVO_ERR_HANDLE */
QUENVO_API int32_t QUENVO_CALL QUENVOUSB_SetTimeout(uint32_t handle, uint32_t milliseconds);

#ifdef __cplusplus
}
#endif

#endif /* QUENVOUSB_H */
