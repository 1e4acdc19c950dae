/*
 * Definitions shared by the two transport libraries, quenvoUSB and
 * quenvoSerial: the calling convention, the export macro and the result codes.
 * The codes lie outside zelmicspi's own -1 to -6 so that a code passed through
 * the library still tells where it came from.
 */
#ifndef QUENVO_H
#define QUENVO_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QUENVO_CALL __stdcall
#else
#define QUENVO_CALL
#endif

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

#define QUENVO_OK 0
#define QUENVO_ERR_HANDLE (-100)   /* handle not open or out of range */
#define QUENVO_ERR_OPEN (-101)     /* device can't be opened or configured */
#define QUENVO_ERR_NO_HANDLE (-102) /* no free handle */
#define QUENVO_ERR_IO (-103)       /* I/O error, or the device vanished */
#define QUENVO_ERR_TIMEOUT (-104)  /* serial: no whole reply frame in time */
#define QUENVO_ERR_FRAME (-105)    /* serial: bad reply frame (CRC, lead byte) */
#define QUENVO_ERR_ARGUMENT (-106) /* invalid argument */

/* Baud rate used when an Open call is given 0. */
#define QUENVO_DEFAULT_BAUD 115200u

#endif /* QUENVO_H */
