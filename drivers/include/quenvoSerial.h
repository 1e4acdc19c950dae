/*
 * quenvoSerial - the serial transport: one whole request/reply exchange per
 * call over an RS-232 line.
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

#define QUENVOSERIAL_HANDLE_BIT 0x10000000u
#define QUENVOSERIAL_MAX_SLOTS 32u

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Open a serial device (tty path; on Windows COMn or \\.\COMn), raw 8N1 at
 * baudRate (0: 115200), discard the input waiting on the line, and store its
 * handle in *handle. A serial device server's line is named
 * socket://HOST:PORT or rfc2217://HOST:PORT, as for QUENVOUSB_Open; over
 * RFC 2217 each exchange's discard of stale input purges the server's too.
 * Results as QUENVOUSB_Open.
 */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Open(const char *device, uint32_t baudRate, uint32_t *handle);

/* Switch block mode on (non-zero) or off, for the whole process. Returns 0. */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_SetBlockmode(int32_t on);

/* Non-zero while block mode is on. */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_IsBlockmode(void);

/*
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
 */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Transceive(uint32_t handle, const uint8_t *request,
                                                       uint32_t requestLength, uint8_t *reply,
                                                       uint32_t replyCapacity, uint32_t *received,
                                                       uint32_t timeoutMs);

/* Close the handle; its slot becomes free. QUENVO_ERR_HANDLE if it is not
 * open. */
QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Close(uint32_t handle);

#ifdef __cplusplus
}
#endif

#endif /* QUENVOSERIAL_H */
