/*
 * identify - open the instrument on a USB device, identify it, read its
 * settings and close the connection.
 *
 *   identify DEVICE        e.g. identify /dev/ttyUSB0, or zelmic-sim's path
 *
 * Build against an installed zelmicspi:
 *   cc identify.c $(pkg-config --cflags --libs zelmicspi) -o identify
 */
#include <zelmicspi.h>
#include <quenvoUSB.h>

#include <stdio.h>

static void print_bytes(const char *name, const uint8_t *bytes, uint32_t count)
{
    printf("%-14s", name);
    for (uint32_t i = 0; i < count; ++i)
        printf(" %02X", bytes[i]);
    printf("\n");
}

/* The words for a result code, from the lists zelmicspi.h and quenvo.h
 * keep of their codes; any other code is the instrument's status word. */
static const char *result_name(int32_t result)
{
#define RESULT_NAME(code, name) case code: return name;
    switch (result) {
    ZELMICSPI_RESULT_CODES(RESULT_NAME)
    QUENVO_ERROR_CODES(RESULT_NAME)
    default: return "status word from the instrument";
    }
#undef RESULT_NAME
}

/* Every call returns 0 on success; anything else is a result code worth
 * showing. */
static int failed(const char *call, int32_t result)
{
    if (result == ZELMICSPI_OK)
        return 0;
    fprintf(stderr, "identify: %s failed: result %ld (%s)\n", call, (long)result, result_name(result));
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: identify DEVICE\n");
        return 2;
    }

    /* The library opens nothing itself: the transport gives the handle. */
    uint32_t handle = ZELMICSPI_INVALID_HANDLE;
    int32_t result = QUENVOUSB_Open(argv[1], 0, &handle);
    if (failed("QUENVOUSB_Open", result))
        return 1;

    /* Identify first: every command request carries the identity. */
    uint16_t ident = 0;
    uint32_t serial_number = 0;
    uint8_t box_serial[ZELMICSPI_BOX_SERIAL_SIZE];
    zelmicspi_record7 no2, o2ref;
    uint8_t leading = 0;
    uint8_t boxes[2 * 8]; /* 8 entries of 2 bytes */
    int status = 1;
    if (failed("ZELMICSPI_GetIdent", ZELMICSPI_GetIdent(handle, &ident))
        || failed("ZELMICSPI_GetSerialNumber", ZELMICSPI_GetSerialNumber(handle, &serial_number))
        || failed("ZELMICSPI_GetSerialNumberBox", ZELMICSPI_GetSerialNumberBox(handle, box_serial))
        || failed("ZELMICSPI_GetNO2Addition", ZELMICSPI_GetNO2Addition(handle, &no2))
        || failed("ZELMICSPI_GetO2Ref", ZELMICSPI_GetO2Ref(handle, &o2ref))
        || failed("ZELMICSPI_GetBoxList", ZELMICSPI_GetBoxList(handle, &leading, boxes, sizeof boxes / 2)))
        goto close;

    printf("zelmicspi     %s\n", ZELMICSPI_VERSION_STRING);
    printf("ident          0x%04X\n", ident);
    printf("serial number  %lu\n", (unsigned long)serial_number);
    print_bytes("box serial", box_serial, sizeof box_serial);
    print_bytes("NO2 addition", no2.bytes, sizeof no2.bytes);
    print_bytes("O2 reference", o2ref.bytes, sizeof o2ref.bytes);
    /* The call does not say how many bytes came: the leading byte counts the
     * boxes, and no more than the list holds are shown. */
    printf("boxes          %u:", leading);
    for (uint32_t i = 0; i < leading && i < sizeof boxes / 2; ++i)
        printf(" 0x%02X%02X", boxes[2 * i + 1], boxes[2 * i]);
    printf("\n");
    status = 0;

close:
    if (failed("ZELMICSPI_Close", ZELMICSPI_Close(handle)))
        status = 1;
    return status;
}
