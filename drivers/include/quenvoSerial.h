/**
 * @file quenvoSerial.h
 * @brief quenvoSerial - the serial transport: one whole request/reply exchange per
 * call over an RS-232 line.
 *
 * An application opens its serial connection with QUENVOSERIAL_Open() and
 * passes the handle to the library's calls (zelmicspi.h), which make each
 * exchange with QUENVOSERIAL_Transceive(). Result codes: quenvo.h.
 *
 * Frame, both directions: 0x22, the data length as 4 bytes little-endian,
 * the data, then a CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, not
 * reflected, no final xor) over the length and data bytes, 2 bytes
 * little-endian.
 *
 * Handles are 0x10000000 | slot. Block mode is one process-wide switch, off
 * at load. Every call is safe from several threads.
 */
#ifndef QUENVOSERIAL_H
#define QUENVOSERIAL_H

#include "quenvo.h"

/** The bit (28) that marks a handle as a serial one: handle = bit | slot. */
#define QUENVOSERIAL_HANDLE_BIT 0x10000000u
/** How many serial connections may be open at once. */
#define QUENVOSERIAL_MAX_SLOTS 32u

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Open a serial device and store its handle in *handle. The device is a tty
 * path (on Windows `COM3` or `\\.\COM3`), set raw 8N1 at baudRate (0: 115200);
 * the input waiting on the line is discarded. A serial device server's line
 * is named socket://HOST:PORT or rfc2217://HOST:PORT, as for
 * QUENVOUSB_Open(); over RFC 2217 each exchange's discard of stale input
 * purges the server's too. Results as QUENVOUSB_Open().
 *
 * @param device a tty path, a COM port, or a device server's line
 *        (socket://HOST:PORT, rfc2217://HOST:PORT)
 * @param baudRate one of #QUENVO_BAUD_RATES, or 0 for #QUENVO_DEFAULT_BAUD
 * @param[out] handle #QUENVOSERIAL_HANDLE_BIT | the lowest free slot; left
 *             alone on failure
 * @return #QUENVO_OK, #QUENVO_ERR_ARGUMENT, #QUENVO_ERR_OPEN or
 *         #QUENVO_ERR_NO_HANDLE
 */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Open(const char *device, uint32_t baudRate, uint32_t *handle);

/** Switch block mode on (non-zero) or off, for the whole process. Returns 0.
 * In block mode the library sends its requests as they are, with the
 * identity, and waits longer for a reply (zelmicspi.h says which).
 * @param on non-zero for on
 * @return #QUENVO_OK */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_SetBlockmode(int32_t on);

/** Non-zero while block mode is on.
 * @return 1 while block mode is on, 0 while it is off */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_IsBlockmode(void);

/**
 * One exchange: discard stale input, send request as one frame, and wait up
 * to timeoutMs in all for one reply frame. Up to replyCapacity data bytes are
 * placed in reply (a longer reply is read whole and cut); *received is the
 * number delivered, 0 on failure. Bytes before the reply's lead byte are
 * skipped; bytes after its end are dropped. Exchanges on one handle from
 * several threads run one after the other.
 *
 * Returns 0; QUENVO_ERR_HANDLE; QUENVO_ERR_ARGUMENT (received NULL, request
 * NULL with a length, reply NULL with a capacity); QUENVO_ERR_IO (an error,
 * or the device vanished); QUENVO_ERR_TIMEOUT (no whole reply frame, or the
 * request not sent, within timeoutMs); QUENVO_ERR_FRAME (the reply's CRC does
 * not match).
 *
 * @param handle an open serial handle
 * @param request the request's data bytes, framed by the transport
 * @param requestLength how many
 * @param[out] reply room for the reply's data bytes
 * @param replyCapacity its size in bytes
 * @param[out] received the data bytes placed in reply
 * @param timeoutMs the whole exchange's deadline, in milliseconds
 * @return #QUENVO_OK, #QUENVO_ERR_HANDLE, #QUENVO_ERR_ARGUMENT,
 *         #QUENVO_ERR_IO, #QUENVO_ERR_TIMEOUT or #QUENVO_ERR_FRAME
 */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Transceive(uint32_t handle, const uint8_t *request,
                                                       uint32_t requestLength, uint8_t *reply,
                                                       uint32_t replyCapacity, uint32_t *received,
                                                       uint32_t timeoutMs);

/** Close the handle; its slot becomes free. QUENVO_ERR_HANDLE if it is not
 * open.
 * @param handle an open serial handle
 * @return #QUENVO_OK or #QUENVO_ERR_HANDLE */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Close(uint32_t handle);

#ifdef __cplusplus
}
#endif

#endif /* QUENVOSERIAL_H */
