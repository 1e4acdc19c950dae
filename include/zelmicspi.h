/*
 * zelmicspi - talk to a portable gas analyser over USB or an RS-232 line.
 *
 * This header is the manual of the library. The library never opens a
 * connection itself: the application opens one through a transport library
 * (quenvoUSB for USB, quenvoSerial for the serial line) and passes the device
 * handle it got to every call below.
 *
 * Device handles
 *   0xFFFFFFFF                 invalid (ZELMICSPI_INVALID_HANDLE)
 *   bit 28 (0x10000000) set    serial handle, served by quenvoSerial
 *   anything else              USB device id; valid ids are 0 to 32
 *
 * Result codes
 *   Every call but LogData returns a signed 32-bit result code: 0 on success,
 *   -1 to -6 for the library's own failures (the ZELMICSPI_ERR_ constants),
 *   and any other value is passed through unchanged, either a status word sent
 *   by the instrument or a value returned by a transport library.
 *
 * Threads and the exchange lock
 *   All state is process-wide. One re-entrant exchange lock serialises the
 *   command calls (identification, generic and typed calls) of all threads
 *   and all handles: each holds it around exactly one request/reply exchange.
 *   ZELMICSPI_TransceiveData does not take the lock, so an application that
 *   calls it directly while other threads issue command calls on the same
 *   handle must serialise those itself. ZELMICSPI_Close, ZELMICSPI_SetTimeout
 *   and the trace calls take no exchange lock; the trace has a lock of its own
 *   so that lines never interleave.
 *
 * Current identity
 *   Every command request carries the current ident and serial number, one
 *   pair per process, set by ZELMICSPI_GetIdent and ZELMICSPI_GetSerialNumber
 *   whatever handle those went to. Both are 0 until the instrument has been
 *   identified. Identify the instrument before sending command requests.
 *
 * Buffers
 *   The caller owns every buffer. Capacities are in bytes (the box list's in
 *   entries); fixed-size values (2, 4, 7 or 8 bytes) take none. Pointer
 *   arguments must not be NULL unless a call says otherwise. The library keeps
 *   no pointer to a caller's buffer after a call returns.
 *
 * Trace
 *   Exchanges and typed calls leave trace lines: a prefix word and the bytes
 *   involved in hexadecimal, at most 10 bytes a line. The latest line is kept
 *   in memory (ZELMICSPI_GetLogLine); after ZELMICSPI_StartLogging every line
 *   is also appended to "zelmicLog.txt" in the temporary directory. Prefixes:
 *   ">>>" USB request and status, "<<<" USB reply, "BT>"/"BT<" block-mode
 *   serial request/reply, "+++" failures and warnings, "TTT" duration of a USB
 *   exchange, "III" the typed call being made, "***" CallMethod.
 *
 * Exceptions never leave any call. Out of memory abandons a call at once:
 * nothing more is sent, read or traced, every lock and working buffer is
 * released, and the call returns ZELMICSPI_ERR_EXCEPTION if it is one of the
 * guarded calls (ZELMICSPI_SetNO2Addition, ZELMICSPI_SetO2Ref,
 * ZELMICSPI_GetBoxList), ZELMICSPI_ERR_LENGTH otherwise.
 */
#ifndef ZELMICSPI_H
#define ZELMICSPI_H

#include <stdint.h>

/* ZELMICSPI_VERSION_MAJOR, _MINOR, _PATCH and ZELMICSPI_VERSION_STRING. */
#include "zelmicspi_version.h"

/* Calling convention of every call: __stdcall on 32-bit Windows. */
#if defined(_WIN32) && !defined(_WIN64)
#define ZELMICSPI_CALL __stdcall
#else
#define ZELMICSPI_CALL
#endif

/* Export macro. On Windows the DLL's exports come from its .def file. */
#if defined(_WIN32)
#if defined(ZELMICSPI_BUILDING)
#define ZELMICSPI_API
#else
#define ZELMICSPI_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define ZELMICSPI_API __attribute__((visibility("default")))
#else
#define ZELMICSPI_API
#endif

/* One UTF-16 code unit, the text type of the trace calls. */
#if defined(_WIN32)
#include <wchar.h>
typedef wchar_t zelmicspi_char16;
#elif defined(__cplusplus)
typedef char16_t zelmicspi_char16;
#else
#include <uchar.h>
typedef char16_t zelmicspi_char16;
#endif

/* An NO2-addition or O2-reference record: 7 opaque bytes, moved unchanged. */
typedef struct zelmicspi_record7 {
    uint8_t bytes[7];
} zelmicspi_record7;

/* Result codes. */
#define ZELMICSPI_OK 0
#define ZELMICSPI_ERR_WRITE (-1)     /* the USB transport failed to write the frame header or request */
#define ZELMICSPI_ERR_READ (-2)      /* the USB reply did not arrive whole: read error, time-out, short count */
#define ZELMICSPI_ERR_LENGTH (-3)    /* wrong reply length, no room for a status word, or out of memory */
#define ZELMICSPI_ERR_EMPTY (-4)     /* the box-list reply held no bytes */
#define ZELMICSPI_ERR_HANDLE (-5)    /* the handle is invalid or a USB device id above 32 */
#define ZELMICSPI_ERR_EXCEPTION (-6) /* a guarded call failed by an exception, out of memory included */

/* Device handles. */
#define ZELMICSPI_INVALID_HANDLE 0xFFFFFFFFu
#define ZELMICSPI_SERIAL_HANDLE_BIT 0x10000000u
#define ZELMICSPI_MAX_USB_ID 32u

/* Command codes of the typed calls, and the write flag of a command word. */
#define ZELMICSPI_CMD_SERIAL 0x2100u       /* QUENVO_SERIAL, 4 bytes, read only */
#define ZELMICSPI_CMD_NO2_ADDITION 0x2506u /* QUENVO_NO2_ADDITION, 7 bytes */
#define ZELMICSPI_CMD_O2REF 0x250Eu        /* QUENVO_O2REF, 7 bytes */
#define ZELMICSPI_CMD_LIST_BOX 0x2604u     /* QUENVO_LIST_BOX, box list */
#define ZELMICSPI_WRITE_FLAG 0x8000u       /* bit 15 of the command word */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Link ------------------------------------------------------------- */

/*
 * Exchange one raw request and reply with the instrument.
 *   handle         in: device handle
 *   request        in: requestLength bytes to send (may be NULL when requestLength is 0)
 *   reply          out: caller's buffer of replyCapacity bytes
 *   received       out: number of reply bytes placed in reply; written only
 *                  once the reply has arrived (on USB), so a call that fails
 *                  earlier leaves it as it was
 * USB: the request goes out in a frame (0x22, 4-byte little-endian length,
 * data); stray bytes before the reply's 0x22 are skipped and traced; a reply
 * longer than replyCapacity is cut, the rest read and discarded, and the call
 * still succeeds. Serial: one exchange through the serial transport; outside
 * block mode command requests are rewritten in a copy (the caller's bytes are
 * never changed) and nothing is traced.
 * Returns 0, ZELMICSPI_ERR_HANDLE, ZELMICSPI_ERR_WRITE, ZELMICSPI_ERR_READ,
 * ZELMICSPI_ERR_LENGTH (out of memory), or the serial transport's result.
 * Takes no lock.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_TransceiveData(uint32_t handle, const uint8_t *request,
                                                              uint32_t requestLength, uint8_t *reply,
                                                              uint32_t replyCapacity, uint32_t *received);

/*
 * Close a handle through its transport (quenvoSerial when bit 28 is set,
 * quenvoUSB otherwise, without a range test). Returns the transport's result.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_Close(uint32_t handle);

/*
 * Set the USB read time-out of a handle. Serial handles: returns 0 and does
 * nothing. USB: traces "+++ set USB timeout to <ms> msec." and returns the
 * USB transport's result; no range test is made on the handle.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetTimeout(uint32_t handle, uint32_t milliseconds);

/* ---- Identification --------------------------------------------------- */

/*
 * Ask the instrument for its ident (request 0x42, 6-byte reply: status word,
 * ident). On a reply of the right length the ident is stored in *ident and
 * becomes the current ident, and the call returns the reply's status word.
 * A failed exchange returns its result, a reply of another length
 * ZELMICSPI_ERR_LENGTH; both leave *ident and the current ident unchanged.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetIdent(uint32_t handle, uint16_t *ident);

/*
 * Ask the instrument for its serial number (request 0x40, 8-byte reply:
 * status word, serial number). On a reply of the right length the number is
 * stored in *serialNumber and becomes the current serial number, and the call
 * returns 0 (the status word is not examined). Failures as ZELMICSPI_GetIdent.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetSerialNumber(uint32_t handle, uint32_t *serialNumber);

/* ---- Generic command access ------------------------------------------ */

/*
 * Invoke a command (no write flag) with length bytes of data as payload
 * (data may be NULL when length is 0) and take one signed 32-bit value from
 * its reply. Traces "*** CallMethod". Returns the exchange's result if it
 * failed, 0 with *result set from reply bytes 0-3 if exactly 8 bytes came
 * back, ZELMICSPI_ERR_LENGTH otherwise.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_CallMethod(uint32_t handle, int32_t *result, uint32_t command,
                                                          const uint8_t *data, uint32_t length);

/* ---- Typed settings --------------------------------------------------- */

/*
 * Read the box serial number (command 0x2100) into serial, 4 bytes as they
 * arrive. Traces "III GET QUENVO_SERIAL". Returns the exchange's result if it
 * failed, 0 if exactly 4 bytes arrived, ZELMICSPI_ERR_LENGTH otherwise (the
 * bytes that did arrive are left in serial).
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetSerialNumberBox(uint32_t handle, uint8_t *serial);

/*
 * Write the NO2-addition record (command 0x2506, write flag set). Traces
 * "III SET QUENVO_NO2_ADDITION". Returns as SimpleWrite: a non-zero status
 * word, ZELMICSPI_ERR_LENGTH for a reply shorter than 4 bytes, else the
 * exchange's result. Guarded: any exception gives ZELMICSPI_ERR_EXCEPTION.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetNO2Addition(uint32_t handle, zelmicspi_record7 record);

/*
 * Read the NO2-addition record (command 0x2506) into *record. Traces
 * "III GET QUENVO_NO2_ADDITION". Returns as ZELMICSPI_GetSerialNumberBox,
 * with 7 bytes expected.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetNO2Addition(uint32_t handle, zelmicspi_record7 *record);

/* Write the O2-reference record (command 0x250E). As ZELMICSPI_SetNO2Addition,
 * traced "III SET QUENVO_O2REF". Guarded. */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetO2Ref(uint32_t handle, zelmicspi_record7 record);

/* Read the O2-reference record (command 0x250E). As ZELMICSPI_GetNO2Addition,
 * traced "III GET QUENVO_O2REF". */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetO2Ref(uint32_t handle, zelmicspi_record7 *record);

/*
 * Read the box list (command 0x2604): a leading byte, then 2-byte entries.
 *   leading   out: the reply's first byte
 *   list      out: caller's buffer of capacity entries (2 * capacity bytes)
 *   capacity  in: entries; at most 2 * capacity + 1 bytes (computed in 32
 *             bits) are asked for
 * Traces "III GET QUENVO_LIST_BOX" once its reply buffer is obtained.
 * Returns 0 with the leading byte and the bytes after it delivered, the
 * exchange's result if it failed, ZELMICSPI_ERR_EMPTY for an empty reply
 * (leading and list untouched). Guarded: any exception, out of memory
 * included, gives ZELMICSPI_ERR_EXCEPTION.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetBoxList(uint32_t handle, uint8_t *leading, uint8_t *list,
                                                          uint32_t capacity);

/* ---- Trace ------------------------------------------------------------ */

/*
 * Start the trace file: "zelmicLog.txt" in the temporary directory (on POSIX
 * $TMPDIR if set and not empty, else /tmp). Deletes the file if it exists and
 * appends every later trace line to it, one open/append/close per line, as
 * 8-bit text with CR LF. Characters outside ASCII are written as '?'. There
 * is no call to stop logging. Returns 0.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_StartLogging(void);

/*
 * Copy the latest trace line into buffer, bufferBytes bytes (bufferBytes / 2
 * code units), cut if needed and always terminated. With bufferBytes below 2
 * nothing is written. Returns 0.
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetLogLine(zelmicspi_char16 *buffer, uint32_t bufferBytes);

/* Store a pointer-sized value in the callback slot. The library never calls
 * it; the slot exists for applications built against it. Returns 0. */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetLogCallback(void *callback);

#ifdef __cplusplus
} /* extern "C" */

/*
 * The four calls below have C++ linkage: their exported symbols encode their
 * parameter types, so only a C++ caller can use them by name.
 */

/*
 * Add trace lines: the prefix (terminated UTF-16, or NULL) and a space, then
 * each byte as two uppercase hex digits and a space, at most 10 bytes a line,
 * each line starting with the prefix. data may be NULL. Lines are cut at 255
 * code units. Always emits at least one line.
 */
ZELMICSPI_API void LogData(const zelmicspi_char16 *prefix, const uint8_t *data, uint32_t length);

/*
 * Read a command: send a 9-byte read request and exchange straight into
 * buffer (bufferSize bytes). *received is handed to the exchange unchanged
 * (not zeroed first). Returns the exchange's result; no length or status test.
 */
ZELMICSPI_API int32_t SimpleRead(uint32_t handle, uint32_t command, uint8_t *buffer, uint32_t bufferSize,
                                 uint32_t *received);

/*
 * Write a command: request with the write flag and length bytes of data as
 * payload; the reply (at most 32 bytes) starts with a status word. Returns
 * ZELMICSPI_ERR_LENGTH if fewer than 4 reply bytes arrived (also when the
 * exchange failed before any), the status word if it is non-zero, otherwise
 * the exchange's result.
 */
ZELMICSPI_API int32_t SimpleWrite(uint32_t handle, uint32_t command, const uint8_t *data, uint32_t length);

/*
 * Read, write or both. The write flag is set when writeFlag is non-zero; the
 * payload is txLength bytes copied from txData (zeros when txData is NULL).
 * rxSize above 0: the reply, at most rxSize bytes, is copied into rxBuffer
 * whatever the exchange returned, as many bytes as *received says, and the
 * exchange's result is returned. rxSize 0: rxBuffer is not touched; the reply
 * must hold a status word: ZELMICSPI_ERR_LENGTH below 4 bytes, a non-zero
 * status word is returned, else the exchange's result. *received is handed
 * to the exchange unchanged (set it to 0 first).
 */
ZELMICSPI_API int32_t SimpleReadWrite(uint32_t handle, uint32_t command, uint32_t writeFlag,
                                      const uint8_t *txData, uint32_t txLength, uint8_t *rxBuffer,
                                      uint32_t rxSize, uint32_t *received);

#endif /* __cplusplus */

#endif /* ZELMICSPI_H */
