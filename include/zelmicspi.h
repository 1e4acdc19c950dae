/**
 * @file zelmicspi.h
 * @brief zelmicspi - talk to a portable gas analyser over USB or an RS-232 line.
 *
 * This header is the reference of the library's calls; the manual's guide
 * (docs/index.md, the front page of the HTML manual) leads to it and to the
 * topics around it. The library never opens a
 * connection itself: the application opens one through a transport library
 * (quenvoUSB for USB, quenvoSerial for the serial line) and passes the device
 * handle it got to every call below.
 *
 * @section zelmicspi_transports Opening and closing a connection
 * An application needs these transport calls (quenvoUSB.h, quenvoSerial.h;
 * both libraries come with this one):
 * - `QUENVOUSB_Open(device, baudRate, &handle)`: a USB device (a tty path; on
 *   Windows `COM3` or `\\.\COM3`), baud rate 0 for 115200; the handle is the
 *   lowest free USB device id, 0 to 32.
 * - `QUENVOSERIAL_Open(device, baudRate, &handle)`: a serial line, as above;
 *   the handle is 0x10000000 | slot. `QUENVOSERIAL_SetBlockmode(on)` switches
 *   the serial transport's block mode for the whole process.
 * - ZELMICSPI_Close() (or `QUENVOUSB_Close`, `QUENVOSERIAL_Close`) closes it.
 *
 * Both Open calls also reach a line at a serial device server: the device
 * `socket://HOST:PORT` is the line's bytes on a plain TCP connection (a
 * server in raw mode), `rfc2217://HOST:PORT` Telnet with the COM port option
 * (RFC 2217), which also sets the server's line to the open's rate, 8N1,
 * without flow control, and purges it on a purge. HOST is a name, an IPv4
 * address or an IPv6 address in brackets (`[::1]`). An open gives up after
 * 3 s (resolving, connecting, and the option's negotiation); a server that
 * refuses the option, or reports other line settings, fails it with
 * `QUENVO_ERR_OPEN`. Everything else is as on a local line: the handles,
 * time-outs, purges and result codes; a connection the server closes is a
 * vanished device (`QUENVO_ERR_IO`, the library's -2 on USB), and a new open
 * connects again. A close waits up to 0.5 s for the server to end the
 * connection, so that an open right after it finds the server free. The
 * library only connects, to the address the application names, and never
 * listens; neither kind of connection is authenticated or encrypted.
 *
 * Their result codes (quenvo.h): 0 `QUENVO_OK`; -100 `QUENVO_ERR_HANDLE`
 * (handle not open); -101 `QUENVO_ERR_OPEN` (the device can't be opened or
 * configured); -102 `QUENVO_ERR_NO_HANDLE` (no free handle); -103
 * `QUENVO_ERR_IO` (I/O error, or the device vanished); -104
 * `QUENVO_ERR_TIMEOUT` and -105 `QUENVO_ERR_FRAME` (serial: no whole reply
 * in time, a bad reply frame); -106 `QUENVO_ERR_ARGUMENT`. The library passes
 * them through unchanged.
 *
 * @section zelmicspi_walkthrough A session
 * Open, identify, read a setting, close:
 * @code
 * uint32_t handle;
 * if (QUENVOUSB_Open("/dev/ttyUSB0", 0, &handle) != QUENVO_OK)
 *     return 1;
 * uint16_t ident;
 * uint32_t serialNumber;
 * zelmicspi_record7 no2;
 * int32_t result = ZELMICSPI_GetIdent(handle, &ident);  // identify first:
 * if (result == ZELMICSPI_OK)                            // requests carry it
 *     result = ZELMICSPI_GetSerialNumber(handle, &serialNumber);
 * if (result == ZELMICSPI_OK)
 *     result = ZELMICSPI_GetNO2Addition(handle, &no2);
 * if (result != ZELMICSPI_OK)
 *     fprintf(stderr, "failed: %d\n", (int)result);      // see Result codes
 * ZELMICSPI_Close(handle);
 * @endcode
 * The examples @ref identify.c "examples/identify.c" and
 * @ref generic_calls.cpp "examples/generic_calls.cpp" are whole programs.
 *
 * @section zelmicspi_handles Device handles
 * - 0xFFFFFFFF: invalid (#ZELMICSPI_INVALID_HANDLE)
 * - bit 28 (0x10000000) set: a serial handle, served by quenvoSerial
 * - anything else: a USB device id; valid ids are 0 to 32
 *
 * Handle numbers are reused: an open hands out the lowest free USB id (or
 * serial slot), so the handle of a connection just closed is the next open's
 * handle, whatever device that opens. A stale copy of a closed handle is
 * not refused: it reaches the next device to get its number, on any thread.
 * An application that shares handles between threads must therefore close a
 * handle only when no other thread can still use it (keep the handle and
 * its users under one lock of its own, or close it from the thread that
 * owns the connection after the others have stopped), and forget a handle
 * once it has closed it.
 *
 * @section zelmicspi_results Result codes
 * Every call but LogData() returns a signed 32-bit result code: 0 on success,
 * -1 to -6 for the library's own failures (the `ZELMICSPI_ERR_` constants),
 * and any other value is passed through unchanged, either a status word sent
 * by the instrument or a value returned by a transport library.
 *
 * @section zelmicspi_threads Threads and the exchange lock
 * All state is process-wide. One re-entrant exchange lock serialises the
 * command calls (identification, generic and typed calls) of all threads
 * and all handles: each holds it around exactly one request/reply exchange.
 * Waiting calls are served in the order they asked; a call that asks while
 * the lock is passing to the first waiter may go first, but only once per
 * waiter, so that no call waits for more than about twice as many exchanges
 * as there are threads calling. A waiting call sleeps until the lock is
 * offered to it, spending no CPU meanwhile; handing the lock to a sleeping
 * waiter costs one wake-up (a few microseconds), small beside an exchange.
 * ZELMICSPI_TransceiveData() does not take the lock, so an application that
 * calls it directly while other threads issue command calls on the same
 * handle must serialise those itself. ZELMICSPI_Close(), ZELMICSPI_SetTimeout()
 * and the trace calls take no exchange lock; the trace has a lock of its own
 * so that lines never interleave.
 *
 * fork() (POSIX) may come while other threads are inside the library or a
 * transport: the child, which has only the forking thread, finds no lock
 * held. The locks held only briefly (the trace's, the transports' handle
 * tables) are taken for the fork, so fork() may wait for a trace line, an
 * open or a close to finish; the exchange lock and each device's locks,
 * held for a whole exchange, are made anew in the child, so fork() never
 * waits for an exchange. A call under way in another thread does not go on
 * in the child. The child may open connections of its own and use the
 * handles it inherited; an inherited handle shares its line with the
 * parent, so only one of the two processes should use it (what the USB
 * transport read ahead stays with the parent).
 *
 * @section zelmicspi_late_reply After ZELMICSPI_ERR_READ on USB
 * The instrument's reply may still be on its way. The library does not wait
 * for it: left on the line, it is taken as the next exchange's reply, on any
 * thread. Before the next call, wait for the line to go quiet, then discard
 * what is left:
 * @code
 * uint8_t scratch[256];
 * uint32_t count;
 * QUENVOUSB_SetTimeout(handle, 500);
 * do {
 *     count = 0;
 * } while (QUENVOUSB_Read(handle, scratch, sizeof scratch, &count) == QUENVO_OK && count > 0);
 * QUENVOUSB_Purge(handle);
 * QUENVOUSB_SetTimeout(handle, usualTimeout);
 * @endcode
 * The transports discard what is waiting when they open a device, so a late
 * reply already on the line when a process opens it does not reach that
 * process. The serial transport discards stale input before every exchange.
 *
 * @section zelmicspi_identity Current identity
 * Every command request carries the current ident and serial number, one
 * pair per process, set by ZELMICSPI_GetIdent() and
 * ZELMICSPI_GetSerialNumber() whatever handle those went to. Both are 0 until
 * the instrument has been identified. Identify the instrument before sending
 * command requests.
 *
 * @section zelmicspi_buffers Buffers
 * The caller owns every buffer. Capacities are in bytes (the box list's in
 * entries); fixed-size values (2, 4, 7 or 8 bytes) take none. Pointer
 * arguments must not be NULL unless a call says otherwise. The library keeps
 * no pointer to a caller's buffer after a call returns.
 *
 * @section zelmicspi_trace Trace
 * Exchanges and typed calls leave trace lines: a prefix word and the bytes
 * involved in hexadecimal, at most 10 bytes a line. The latest line is kept
 * in memory (ZELMICSPI_GetLogLine()); after ZELMICSPI_StartLogging() every
 * line is also appended to the trace file, #ZELMICSPI_TRACE_FILE_NAME
 * ("zelmicLog.txt"), in the temporary directory.
 *
 * The temporary directory may be shared with other users, any of whom can put
 * something under the file's name. The trace file is the process's own file
 * or none: a line is written only to a regular file with one name (not a
 * symbolic or hard link, a junction, a FIFO or a device), on POSIX owned by
 * the process's effective user and created with mode 0600 (on Windows the
 * owner is not compared). Anything else in its place loses the lines,
 * unreported, until a ZELMICSPI_StartLogging() can delete it; no call waits
 * for it (the open never blocks) and no signal reaches the host from it. No
 * handle to the file is held between lines or passed to a child process.
 *
 * Each line goes to the file with its CR LF in one write. When a write falls
 * short (a full disk), the next line that is written starts with a CR LF of
 * its own, so the cut line is never joined to it.
 *
 * Prefixes:
 * - `>>>` USB request and status, `<<<` USB reply
 * - `BT>` / `BT<` block-mode serial request / reply
 * - `+++` failures and warnings
 * - `TTT` duration of a USB exchange, `TTT <n> Ticks`: n is milliseconds,
 *   the difference of the platform's tick count (Windows' GetTickCount(),
 *   POSIX's monotonic clock in milliseconds) from before the request is
 *   written to after the whole reply was read; its resolution is the tick
 *   count's (on Windows typically 10 to 16 ms)
 * - `III` the typed call being made, `***` CallMethod
 *
 * @section zelmicspi_exceptions Out of memory
 * Exceptions never leave any call. Out of memory abandons a call at once:
 * nothing more is sent, read or traced, every lock and working buffer is
 * released, and the call returns #ZELMICSPI_ERR_EXCEPTION if it is one of the
 * guarded calls (ZELMICSPI_SetNO2Addition(), ZELMICSPI_SetO2Ref(),
 * ZELMICSPI_GetBoxList()), #ZELMICSPI_ERR_LENGTH otherwise.
 */
#ifndef ZELMICSPI_H
#define ZELMICSPI_H

#include <stdint.h>

/* ZELMICSPI_VERSION_MAJOR, _MINOR, _PATCH and ZELMICSPI_VERSION_STRING. */
#include "zelmicspi_version.h"

/**
 * Calling convention: the fifteen ZELMICSPI_ calls are __stdcall on 32-bit
 * Windows (ZELMICSPI_CALL), exported under their plain names without the
 * decoration (`GetProcAddress(dll, "ZELMICSPI_Close")`, not
 * `ZELMICSPI_Close@4`). The four C++-linkage calls at the end are not
 * __stdcall (ZELMICSPI_CDECL below). 64-bit Windows has one convention for
 * all.
 */
#if defined(_WIN32) && !defined(_WIN64)
#define ZELMICSPI_CALL __stdcall
#else
#define ZELMICSPI_CALL
#endif

/**
 * The convention of the four C++-linkage calls: __cdecl on 32-bit Windows,
 * said in so many words so that a host compiled with another default (the
 * Microsoft compiler's /Gz or /Gr) still calls them rightly, and asks for
 * them by the names the DLL exports. Empty elsewhere.
 */
#if defined(_WIN32) && !defined(_WIN64)
#define ZELMICSPI_CDECL __cdecl
#else
#define ZELMICSPI_CDECL
#endif

/** Export macro. On Windows the DLL's exports come from its .def file. */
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

/** One UTF-16 code unit, the text type of the trace calls. */
#if defined(_WIN32)
#include <wchar.h>
typedef wchar_t zelmicspi_char16;
#elif defined(__cplusplus)
typedef char16_t zelmicspi_char16;
#else
#include <uchar.h>
typedef char16_t zelmicspi_char16;
#endif

/** @name Sizes of the typed settings, and the box list's largest capacity
 * @{ */
#define ZELMICSPI_RECORD_SIZE 7     /**< bytes in an NO2-addition or O2-reference record */
#define ZELMICSPI_BOX_SERIAL_SIZE 4 /**< bytes in the box serial number */
/** The most entries the zelmic tool and the Python package ask
 * ZELMICSPI_GetBoxList() for: the largest n whose reply, 2n + 1 bytes, stays
 * within 64 KiB, the largest reply the tool asks for (its `--size` goes up to
 * 65536). The leading byte counts at most 255 boxes, so no list needs more.
 * The call itself takes any capacity (see its 32-bit arithmetic). */
#define ZELMICSPI_MAX_BOX_CAPACITY 32767u
/** @} */

/** An NO2-addition or O2-reference record: #ZELMICSPI_RECORD_SIZE opaque
 * bytes, moved unchanged. */
typedef struct zelmicspi_record7 {
    uint8_t bytes[ZELMICSPI_RECORD_SIZE]; /**< the record as the instrument keeps it */
} zelmicspi_record7;

/** @name Result codes
 * @{ */
#define ZELMICSPI_OK 0               /**< success */
#define ZELMICSPI_ERR_WRITE (-1)     /**< the USB transport failed to write the frame header or request */
#define ZELMICSPI_ERR_READ (-2)      /**< the USB reply did not arrive whole: read error, time-out, short count */
#define ZELMICSPI_ERR_LENGTH (-3)    /**< wrong reply length, no room for a status word, or out of memory */
#define ZELMICSPI_ERR_EMPTY (-4)     /**< the box-list reply held no bytes */
#define ZELMICSPI_ERR_HANDLE (-5)    /**< the handle is invalid or a USB device id above 32 */
#define ZELMICSPI_ERR_EXCEPTION (-6) /**< a guarded call failed by an exception, out of memory included */
/** @} */

/**
 * Every result code above with a name in a few words, the one the zelmic
 * tool prints: an X-macro, so that a program makes the table it needs
 * without copying the codes. ZELMICSPI_RESULT_CODES(X) expands to
 * `X(ZELMICSPI_OK, "success") X(ZELMICSPI_ERR_WRITE, "request could not be
 * written") ...`, one entry per code, in C and C++ alike:
 * @code
 * #define RESULT_NAME(code, name) case code: return name;
 * switch (result) {
 * ZELMICSPI_RESULT_CODES(RESULT_NAME)
 * QUENVO_ERROR_CODES(RESULT_NAME)        // the transports' codes, quenvo.h
 * default: return "status word from the instrument";
 * }
 * @endcode
 * Any other code is passed through: a transport's (quenvo.h has its list,
 * QUENVO_ERROR_CODES) or a status word of the instrument.
 */
#define ZELMICSPI_RESULT_CODES(X)                                                                                \
    X(ZELMICSPI_OK, "success")                                                                                   \
    X(ZELMICSPI_ERR_WRITE, "request could not be written")                                                      \
    X(ZELMICSPI_ERR_READ, "reply did not arrive")                                                               \
    X(ZELMICSPI_ERR_LENGTH, "reply had the wrong length")                                                       \
    X(ZELMICSPI_ERR_EMPTY, "box list was empty")                                                                \
    X(ZELMICSPI_ERR_HANDLE, "invalid device handle")                                                            \
    X(ZELMICSPI_ERR_EXCEPTION, "library failed by an exception")

/** @name Device handles
 * @{ */
#define ZELMICSPI_INVALID_HANDLE 0xFFFFFFFFu    /**< no device */
#define ZELMICSPI_SERIAL_HANDLE_BIT 0x10000000u /**< set in every serial handle */
#define ZELMICSPI_MAX_USB_ID 32u                /**< the highest USB device id */
/** @} */

/** The trace file's name; ZELMICSPI_StartLogging() puts it in the temporary
 * directory. */
#define ZELMICSPI_TRACE_FILE_NAME "zelmicLog.txt"

/** The longest trace-file path, in units (bytes on POSIX, UTF-16 code units
 * on Windows), its terminator included: the temporary directory, its
 * separator and #ZELMICSPI_TRACE_FILE_NAME must fit, or there is no trace
 * file (ZELMICSPI_StartLogging()). */
#define ZELMICSPI_TRACE_PATH_CAPACITY 256u

/** @name Command codes of the typed calls, and the write flag of a command word
 * @{ */
#define ZELMICSPI_CMD_SERIAL 0x2100u       /**< QUENVO_SERIAL, #ZELMICSPI_BOX_SERIAL_SIZE bytes, read only */
#define ZELMICSPI_CMD_NO2_ADDITION 0x2506u /**< QUENVO_NO2_ADDITION, #ZELMICSPI_RECORD_SIZE bytes */
#define ZELMICSPI_CMD_O2REF 0x250Eu        /**< QUENVO_O2REF, #ZELMICSPI_RECORD_SIZE bytes */
#define ZELMICSPI_CMD_LIST_BOX 0x2604u     /**< QUENVO_LIST_BOX, box list */
#define ZELMICSPI_WRITE_FLAG 0x8000u       /**< bit 15 of the command word */
/** @} */

/**
 * The command codes above with their names, the ones the trace's "III"
 * lines and the zelmic tool use: an X-macro, as ZELMICSPI_RESULT_CODES.
 * ZELMICSPI_COMMAND_CODES(X) expands to
 * `X(ZELMICSPI_CMD_SERIAL, "QUENVO_SERIAL") X(ZELMICSPI_CMD_NO2_ADDITION,
 * "QUENVO_NO2_ADDITION") ...`:
 * @code
 * #define COMMAND_ENTRY(code, name) {code, name},
 * static const struct { uint32_t code; const char *name; } commands[] = {
 *     ZELMICSPI_COMMAND_CODES(COMMAND_ENTRY)
 * };
 * @endcode
 */
#define ZELMICSPI_COMMAND_CODES(X)                                                                               \
    X(ZELMICSPI_CMD_SERIAL, "QUENVO_SERIAL")                                                                     \
    X(ZELMICSPI_CMD_NO2_ADDITION, "QUENVO_NO2_ADDITION")                                                         \
    X(ZELMICSPI_CMD_O2REF, "QUENVO_O2REF")                                                                       \
    X(ZELMICSPI_CMD_LIST_BOX, "QUENVO_LIST_BOX")

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Link ------------------------------------------------------------- */

/**
 * Exchange one raw request and reply with the instrument.
 *
 * USB: the request goes out in a frame (0x22, 4-byte little-endian length,
 * data); stray bytes before the reply's 0x22 are skipped and traced; a reply
 * longer than replyCapacity is cut, the rest read and discarded, and the call
 * still succeeds. Serial: one exchange through the serial transport; outside
 * block mode command requests are rewritten in a copy (the caller's bytes are
 * never changed) and nothing is traced. Takes no lock.
 *
 * @param[in]  handle         device handle
 * @param[in]  request        requestLength bytes to send (may be NULL when
 *                            requestLength is 0)
 * @param[in]  requestLength  bytes in request
 * @param[out] reply          caller's buffer of replyCapacity bytes
 * @param[in]  replyCapacity  bytes reply holds
 * @param[out] received       number of reply bytes placed in reply, never
 *                            more than replyCapacity (a serial transport's
 *                            higher figure is cut to it); written only once
 *                            the reply has arrived (on USB), so a call that
 *                            fails earlier leaves it as it was
 * @retval ZELMICSPI_OK            the reply arrived
 * @retval ZELMICSPI_ERR_HANDLE    invalid handle, or a USB id above 32
 * @retval ZELMICSPI_ERR_WRITE     the USB frame could not be written
 * @retval ZELMICSPI_ERR_READ      the USB reply did not arrive whole
 * @retval ZELMICSPI_ERR_LENGTH    out of memory
 * @return otherwise the serial transport's result
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_TransceiveData(uint32_t handle, const uint8_t *request,
                                                              uint32_t requestLength, uint8_t *reply,
                                                              uint32_t replyCapacity, uint32_t *received);

/**
 * Close a handle through its transport (quenvoSerial when bit 28 is set,
 * quenvoUSB otherwise, without a range test).
 *
 * @param[in] handle  device handle
 * @return the transport's result: 0, or `QUENVO_ERR_HANDLE` for a handle
 *         that is not open
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_Close(uint32_t handle);

/**
 * Set the USB read time-out of a handle. Serial handles: does nothing. USB:
 * traces "+++ set USB timeout to <ms> msec."; no range test is made on the
 * handle.
 *
 * @param[in] handle        device handle
 * @param[in] milliseconds  the read time-out
 * @return 0 for a serial handle; for a USB handle the USB transport's result
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetTimeout(uint32_t handle, uint32_t milliseconds);

/* ---- Identification --------------------------------------------------- */

/**
 * Ask the instrument for its ident (request 0x42, 6-byte reply: status word,
 * ident). On a reply of the right length the ident is stored in *ident and
 * becomes the current ident. A failed exchange, or a reply of another
 * length, leaves *ident and the current ident unchanged.
 *
 * @param[in]  handle  device handle
 * @param[out] ident   the instrument's ident
 * @return the reply's status word (0 when the instrument is content) for a
 *         reply of the right length
 * @retval ZELMICSPI_ERR_LENGTH  a reply of another length
 * @return otherwise the exchange's result (as ZELMICSPI_TransceiveData())
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetIdent(uint32_t handle, uint16_t *ident);

/**
 * Ask the instrument for its serial number (request 0x40, 8-byte reply:
 * status word, serial number). On a reply of the right length the number is
 * stored in *serialNumber and becomes the current serial number (the status
 * word is not examined). Failures leave both unchanged.
 *
 * @param[in]  handle        device handle
 * @param[out] serialNumber  the instrument's serial number
 * @retval ZELMICSPI_OK          a reply of the right length
 * @retval ZELMICSPI_ERR_LENGTH  a reply of another length
 * @return otherwise the exchange's result (as ZELMICSPI_TransceiveData())
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetSerialNumber(uint32_t handle, uint32_t *serialNumber);

/* ---- Generic command access ------------------------------------------ */

/**
 * Invoke a command (no write flag) with length bytes of data as payload and
 * take one signed 32-bit value from its reply. Traces "*** CallMethod".
 *
 * @param[in]  handle   device handle
 * @param[out] result   the value, reply bytes 0-3
 * @param[in]  command  command code
 * @param[in]  data     the payload (may be NULL when length is 0)
 * @param[in]  length   bytes in data
 * @retval ZELMICSPI_OK          exactly 8 bytes came back; *result is set
 * @retval ZELMICSPI_ERR_LENGTH  a reply of another length
 * @return otherwise the exchange's result, if it failed
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_CallMethod(uint32_t handle, int32_t *result, uint32_t command,
                                                          const uint8_t *data, uint32_t length);

/* ---- Typed settings --------------------------------------------------- */

/**
 * Read the box serial number (command 0x2100), 4 bytes as they arrive.
 * Traces "III GET QUENVO_SERIAL".
 *
 * @param[in]  handle  device handle
 * @param[out] serial  4 bytes
 * @retval ZELMICSPI_OK          exactly 4 bytes arrived
 * @retval ZELMICSPI_ERR_LENGTH  another number arrived (the bytes that did
 *                               are left in serial)
 * @return otherwise the exchange's result, if it failed
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetSerialNumberBox(uint32_t handle, uint8_t *serial);

/**
 * Write the NO2-addition record (command 0x2506, write flag set). Traces
 * "III SET QUENVO_NO2_ADDITION". Guarded.
 *
 * @param[in] handle  device handle
 * @param[in] record  the record to write
 * @return as SimpleWrite(): the status word if it is non-zero
 * @retval ZELMICSPI_ERR_LENGTH     a reply shorter than 4 bytes
 * @retval ZELMICSPI_ERR_EXCEPTION  any exception, out of memory included
 * @return otherwise the exchange's result (0 on success)
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetNO2Addition(uint32_t handle, zelmicspi_record7 record);

/**
 * Read the NO2-addition record (command 0x2506). Traces
 * "III GET QUENVO_NO2_ADDITION".
 *
 * @param[in]  handle  device handle
 * @param[out] record  the record
 * @return as ZELMICSPI_GetSerialNumberBox(), with 7 bytes expected
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetNO2Addition(uint32_t handle, zelmicspi_record7 *record);

/**
 * Write the O2-reference record (command 0x250E). Traces
 * "III SET QUENVO_O2REF". Guarded.
 *
 * @param[in] handle  device handle
 * @param[in] record  the record to write
 * @return as ZELMICSPI_SetNO2Addition()
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetO2Ref(uint32_t handle, zelmicspi_record7 record);

/**
 * Read the O2-reference record (command 0x250E). Traces
 * "III GET QUENVO_O2REF".
 *
 * @param[in]  handle  device handle
 * @param[out] record  the record
 * @return as ZELMICSPI_GetNO2Addition()
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetO2Ref(uint32_t handle, zelmicspi_record7 *record);

/**
 * Read the box list (command 0x2604): a leading byte, then 2-byte entries.
 * Traces "III GET QUENVO_LIST_BOX" once its reply buffer is obtained.
 * Guarded.
 *
 * @param[in]  handle    device handle
 * @param[out] leading   the reply's first byte
 * @param[out] list      caller's buffer of capacity entries (2 * capacity
 *                       bytes), the bytes after the leading one
 * @param[in]  capacity  entries; at most 2 * capacity + 1 bytes (computed in
 *                       32 bits) are asked for
 * @retval ZELMICSPI_OK             the leading byte and the bytes after it
 *                                  delivered
 * @retval ZELMICSPI_ERR_EMPTY      an empty reply (leading and list untouched)
 * @retval ZELMICSPI_ERR_EXCEPTION  any exception, out of memory included
 * @return otherwise the exchange's result, if it failed
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetBoxList(uint32_t handle, uint8_t *leading, uint8_t *list,
                                                          uint32_t capacity);

/* ---- Trace ------------------------------------------------------------ */

/**
 * Start the trace file: #ZELMICSPI_TRACE_FILE_NAME in the temporary directory
 * (on POSIX $TMPDIR if set and not empty, else /tmp, its bytes used exactly
 * as they are; on Windows GetTempPathW). Deletes the file if it exists and
 * appends every later trace line to it, one open/append/close per line, as
 * 8-bit text with CR LF. Characters outside ASCII are written as '?'. There
 * is no call to stop logging.
 *
 * The file's path holds at most #ZELMICSPI_TRACE_PATH_CAPACITY - 1 units
 * (bytes on POSIX, UTF-16 code units on Windows): when the directory, its separator and the file name do not
 * fit, or Windows names no temporary directory, there is no trace file at
 * all: nothing is deleted and no line is written to any file until a later
 * ZELMICSPI_StartLogging() finds room. The latest line is kept in memory as
 * always. Writing a line to the file needs no memory.
 *
 * @retval ZELMICSPI_OK  always
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_StartLogging(void);

/**
 * Copy the latest trace line into buffer, cut if needed and always
 * terminated.
 *
 * @param[out] buffer       caller's buffer of bufferBytes / 2 code units
 * @param[in]  bufferBytes  its size in bytes; below 2 nothing is written
 * @retval ZELMICSPI_OK  always
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_GetLogLine(zelmicspi_char16 *buffer, uint32_t bufferBytes);

/**
 * Store a pointer-sized value in the callback slot. The library never calls
 * it; the slot exists for applications built against it.
 *
 * @param[in] callback  any value, NULL included
 * @retval ZELMICSPI_OK  always
 */
ZELMICSPI_API int32_t ZELMICSPI_CALL ZELMICSPI_SetLogCallback(void *callback);

#ifdef __cplusplus
} /* extern "C" */

/*
 * The four calls below have C++ linkage and are __cdecl (ZELMICSPI_CDECL)
 * whatever the host's default convention: their exported symbols encode
 * their parameter types, so only a C++ caller can use them by name. The
 * Windows DLL exports each function under two names, GCC's and the
 * Microsoft compiler's, so that programs of either compiler link against
 * this header (libzelmicspi.dll.a or zelmicspi.lib). A host that resolves
 * calls with GetProcAddress may ask for either name, and calls through a
 * pointer of the same convention
 * (`int32_t (ZELMICSPI_CDECL *)(uint32_t, uint32_t, uint8_t *, uint32_t, uint32_t *)`
 * for SimpleRead):
 *
 *                    GCC, x86 and x64              Microsoft, x86 (x64)
 *   LogData          _Z7LogDataPKwPKhj             ?LogData@@YAXPB_WPBEI@Z
 *                                                  (?LogData@@YAXPEB_WPEBEI@Z)
 *   SimpleRead       _Z10SimpleReadjjPhjPj         ?SimpleRead@@YAHIIPAEIPAI@Z
 *                                                  (?SimpleRead@@YAHIIPEAEIPEAI@Z)
 *   SimpleWrite      _Z11SimpleWritejjPKhj         ?SimpleWrite@@YAHIIPBEI@Z
 *                                                  (?SimpleWrite@@YAHIIPEBEI@Z)
 *   SimpleReadWrite  _Z15SimpleReadWritejjjPKhjPhjPj
 *                                                  ?SimpleReadWrite@@YAHIIIPBEIPAEIPAI@Z
 *                                                  (?SimpleReadWrite@@YAHIIIPEBEIPEAEIPEAI@Z)
 */

/**
 * Add trace lines: the prefix and a space, then each byte as two uppercase
 * hex digits and a space, at most 10 bytes a line, each line starting with
 * the prefix. Lines are cut at 255 code units. Always emits at least one
 * line. C++ linkage.
 *
 * @param[in] prefix  terminated UTF-16 text, or NULL
 * @param[in] data    length bytes, or NULL
 * @param[in] length  bytes in data
 */
ZELMICSPI_API void ZELMICSPI_CDECL LogData(const zelmicspi_char16 *prefix, const uint8_t *data, uint32_t length);

/**
 * Read a command: send a 9-byte read request and exchange straight into
 * buffer. No length or status test. C++ linkage.
 *
 * @param[in]     handle      device handle
 * @param[in]     command     command code
 * @param[out]    buffer      caller's buffer of bufferSize bytes
 * @param[in]     bufferSize  bytes buffer holds
 * @param[in,out] received    the reply bytes placed in buffer; handed to the
 *                            exchange unchanged (not zeroed first); comes
 *                            back no higher than bufferSize
 * @return the exchange's result (as ZELMICSPI_TransceiveData())
 */
ZELMICSPI_API int32_t ZELMICSPI_CDECL SimpleRead(uint32_t handle, uint32_t command, uint8_t *buffer,
                                                 uint32_t bufferSize, uint32_t *received);

/**
 * Write a command: request with the write flag and length bytes of data as
 * payload; the reply (at most 32 bytes) starts with a status word. C++
 * linkage.
 *
 * @param[in] handle   device handle
 * @param[in] command  command code (the write flag is added)
 * @param[in] data     the payload
 * @param[in] length   bytes in data
 * @retval ZELMICSPI_ERR_LENGTH  fewer than 4 reply bytes arrived (also when
 *                               the exchange failed before any)
 * @return the status word if it is non-zero, otherwise the exchange's result
 */
ZELMICSPI_API int32_t ZELMICSPI_CDECL SimpleWrite(uint32_t handle, uint32_t command, const uint8_t *data,
                                                  uint32_t length);

/**
 * Read, write or both. The payload is txLength bytes copied from txData
 * (zeros when txData is NULL). C++ linkage.
 *
 * rxSize above 0: the reply, at most rxSize bytes, is copied into rxBuffer
 * whatever the exchange returned, as many bytes as *received says. rxSize 0:
 * rxBuffer is not touched and the reply must hold a status word.
 *
 * @param[in]     handle     device handle
 * @param[in]     command    command code
 * @param[in]     writeFlag  non-zero: the write flag is set
 * @param[in]     txData     the payload source, or NULL for zeros
 * @param[in]     txLength   bytes of payload
 * @param[out]    rxBuffer   caller's buffer of rxSize bytes
 * @param[in]     rxSize     bytes rxBuffer holds, or 0
 * @param[in,out] received   the reply bytes; handed to the exchange
 *                           unchanged (set it to 0 first); comes back no
 *                           higher than rxSize (4 when rxSize is 0)
 * @return rxSize above 0: the exchange's result. rxSize 0: the status word
 *         if it is non-zero, otherwise the exchange's result
 * @retval ZELMICSPI_ERR_LENGTH  rxSize 0 and a reply below 4 bytes
 */
ZELMICSPI_API int32_t ZELMICSPI_CDECL SimpleReadWrite(uint32_t handle, uint32_t command, uint32_t writeFlag,
                                                      const uint8_t *txData, uint32_t txLength, uint8_t *rxBuffer,
                                                      uint32_t rxSize, uint32_t *received);

#endif /* __cplusplus */

#endif /* ZELMICSPI_H */
