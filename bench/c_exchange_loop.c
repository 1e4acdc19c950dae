/*
 * The C side of bench/python_vs_c.py: the calls the Python package makes for
 * Instrument.no2_addition(), made from a plain C loop, so that the two rates
 * come from the same library, transport and simulator in the same run.
 *
 *   zelmicspi_c_loop DEVICE COUNT
 *
 * Opens DEVICE with the USB transport, identifies the instrument, times COUNT
 * calls of ZELMICSPI_GetNO2Addition (7-byte replies) and prints the
 * exchanges per second and the CPU microseconds the process spent per
 * exchange, on one line. Exit status 1 on any failure.
 */
#define _POSIX_C_SOURCE 200809L /* clock_gettime and its clocks */

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "quenvoUSB.h"
#include "zelmicspi.h"

static double seconds_now(clockid_t clock)
{
    struct timespec now;
    clock_gettime(clock, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: zelmicspi_c_loop DEVICE COUNT\n");
        return 2;
    }
    const long count = strtol(argv[2], NULL, 10);
    if (count <= 0) {
        fprintf(stderr, "zelmicspi_c_loop: COUNT must be a positive number\n");
        return 2;
    }
    uint32_t handle = 0;
    int32_t result = QUENVOUSB_Open(argv[1], 0, &handle);
    if (result != 0) {
        fprintf(stderr, "zelmicspi_c_loop: can't open %s: %d\n", argv[1], (int)result);
        return 1;
    }
    uint16_t ident = 0;
    uint32_t serial_number = 0;
    result = ZELMICSPI_GetIdent(handle, &ident);
    if (result == 0)
        result = ZELMICSPI_GetSerialNumber(handle, &serial_number);

    zelmicspi_record7 record;
    const double start = seconds_now(CLOCK_MONOTONIC);
    const double cpu_start = seconds_now(CLOCK_PROCESS_CPUTIME_ID);
    for (long i = 0; i < count && result == 0; ++i)
        result = ZELMICSPI_GetNO2Addition(handle, &record);
    const double elapsed = seconds_now(CLOCK_MONOTONIC) - start;
    const double cpu = seconds_now(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
    ZELMICSPI_Close(handle);
    if (result != 0) {
        fprintf(stderr, "zelmicspi_c_loop: a call failed: %d\n", (int)result);
        return 1;
    }
    printf("%.1f %.3f\n", (double)count / elapsed, cpu * 1e6 / (double)count);
    return 0;
}
