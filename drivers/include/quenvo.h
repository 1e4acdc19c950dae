/**
 * @file quenvo.h
 * @brief Definitions shared by the two transport libraries, quenvoUSB and
 * quenvoSerial: the calling convention, the export macro and the result codes.
 * The codes lie outside zelmicspi's own -1 to -6 so that a code passed through
 * the library still tells where it came from.
 */
#ifndef QUENVO_H
#define QUENVO_H

#include <stdint.h>

/** The transports' calling convention: __stdcall on 32-bit Windows, as the
 * library's own calls; empty elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define QUENVO_CALL __stdcall
#else
#define QUENVO_CALL
#endif

/** Export macro of the transports' calls. */
#if defined(_WIN32)
#if defined(QUENVO_BUILDING)
#define QUENVO_API
#else
#define QUENVO_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define QUENVO_API __attribute__((visibility("default")))
#else
#define QUENVO_API
#endif

/** @name Result codes of the transports' calls
 * @{ */
#define QUENVO_OK 0                 /**< success */
#define QUENVO_ERR_HANDLE (-100)    /**< handle not open or out of range */
#define QUENVO_ERR_OPEN (-101)      /**< device can't be opened or configured */
#define QUENVO_ERR_NO_HANDLE (-102) /**< no free handle */
#define QUENVO_ERR_IO (-103)        /**< I/O error, or the device vanished */
#define QUENVO_ERR_TIMEOUT (-104)   /**< serial: no whole reply frame in time */
#define QUENVO_ERR_FRAME (-105)     /**< serial: bad reply frame (CRC, lead byte) */
#define QUENVO_ERR_ARGUMENT (-106)  /**< invalid argument */
/** @} */

/**
 * The failure codes above with a name in a few words, the one the zelmic
 * tool prints: an X-macro, QUENVO_ERROR_CODES(X) expanding to
 * X(QUENVO_ERR_HANDLE, "handle not open") X(QUENVO_ERR_OPEN, ...) ..., so
 * that a program makes the table it needs. QUENVO_OK is not in it: 0 is
 * zelmicspi's success too, and the two lists go into one switch.
 */
#define QUENVO_ERROR_CODES(X)                                                                                    \
    X(QUENVO_ERR_HANDLE, "handle not open")                                                                      \
    X(QUENVO_ERR_OPEN, "device can't be opened or configured")                                                   \
    X(QUENVO_ERR_NO_HANDLE, "no free handle")                                                                    \
    X(QUENVO_ERR_IO, "I/O error, or the device vanished")                                                        \
    X(QUENVO_ERR_TIMEOUT, "no reply in time")                                                                    \
    X(QUENVO_ERR_FRAME, "bad reply frame")                                                                       \
    X(QUENVO_ERR_ARGUMENT, "invalid argument")

/** Baud rate used when an Open call is given 0. */
#define QUENVO_DEFAULT_BAUD 115200u

/** How long an open of a device server's name (socket://, rfc2217://) may
 * take in all: resolving, connecting, and for RFC 2217 the negotiation and
 * the line's settings confirmed. */
#define QUENVO_NETWORK_OPEN_TIMEOUT_MS 3000u

/**
 * The baud rates both transports offer, on every system, so that a rate a
 * host picks works, or fails the same way, everywhere; the driver may still
 * refuse one. An X-macro: QUENVO_BAUD_RATES(F) expands to F(50) F(75) ...,
 * so that a program can make the list it needs (an array, a help text).
 */
#define QUENVO_BAUD_RATES(RATE)                                                                                  \
    RATE(50) RATE(75) RATE(110) RATE(134) RATE(150) RATE(200) RATE(300) RATE(600) RATE(1200) RATE(1800)       \
    RATE(2400) RATE(4800) RATE(9600) RATE(19200) RATE(38400) RATE(57600) RATE(115200) RATE(230400)            \
    RATE(460800) RATE(500000) RATE(576000) RATE(921600) RATE(1000000) RATE(1152000) RATE(1500000)             \
    RATE(2000000) RATE(2500000) RATE(3000000) RATE(3500000) RATE(4000000)

#endif /* QUENVO_H */
