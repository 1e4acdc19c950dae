// generic_calls - the generic command calls, and what to do when one fails.
//
//   generic_calls DEVICE       e.g. zelmic-sim's path
//
// It writes under the command code 0x3001, which the simulator keeps as it
// keeps any code; before running it against an instrument, change the code
// to one you mean to write.
//
// SimpleRead, SimpleWrite and SimpleReadWrite have C++ linkage (see
// zelmicspi.h), so this program is compiled as C++; it is written as C
// otherwise. Build against an installed zelmicspi with CMake:
//   find_package(zelmicspi REQUIRED)
//   target_link_libraries(generic_calls PRIVATE zelmicspi::zelmicspi)
#include <zelmicspi.h>
#include <quenvoUSB.h>

#include <cstdio>

// A result code in words: the library's own codes and the transports' by
// the headers' lists of them; any other value is a status word the
// instrument sent.
static const char *describe(int32_t result)
{
#define RESULT_NAME(code, name) case code: return name;
    switch (result) {
    ZELMICSPI_RESULT_CODES(RESULT_NAME)
    QUENVO_ERROR_CODES(RESULT_NAME)
    default: return "the instrument refused the command";
    }
#undef RESULT_NAME
}

static void report(const char *what, int32_t result)
{
    // Status words read best in hex, as the header lists them.
    if (result > 0)
        std::printf("%-34s 0x%lX (%s)\n", what, static_cast<unsigned long>(result), describe(result));
    else
        std::printf("%-34s %ld (%s)\n", what, static_cast<long>(result), describe(result));
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: generic_calls DEVICE\n");
        return 2;
    }
    uint32_t handle = ZELMICSPI_INVALID_HANDLE;
    int32_t result = QUENVOUSB_Open(argv[1], 0, &handle);
    if (result != QUENVO_OK) {
        report("QUENVOUSB_Open", result);
        return 1;
    }

    // Command requests carry the instrument's identity: identify it first.
    uint16_t ident = 0;
    uint32_t serial_number = 0;
    result = ZELMICSPI_GetIdent(handle, &ident);
    if (result == ZELMICSPI_OK)
        result = ZELMICSPI_GetSerialNumber(handle, &serial_number);
    report("identify", result);
    int failures = result != ZELMICSPI_OK;

    // Write a value under a command code, then read it back. SimpleWrite
    // returns the instrument's status word when it is not 0.
    const uint32_t code = 0x3001;
    const uint8_t value[3] = {0x0A, 0x0B, 0x0C};
    result = SimpleWrite(handle, code, value, sizeof value);
    report("SimpleWrite 0x3001", result);
    failures += result != ZELMICSPI_OK;

    // SimpleRead gives the exchange's result only: the count tells how much
    // came, and *received must start at 0.
    uint8_t buffer[16];
    uint32_t received = 0;
    result = SimpleRead(handle, code, buffer, sizeof buffer, &received);
    report("SimpleRead 0x3001", result);
    if (result == ZELMICSPI_OK) {
        std::printf("%-34s", "  bytes");
        for (uint32_t i = 0; i < received && i < sizeof buffer; ++i)
            std::printf(" %02X", buffer[i]);
        std::printf("\n");
    }
    failures += result != ZELMICSPI_OK;

    // Read and write in one call: with no reply buffer (rxSize 0) the reply
    // must carry a status word, as for SimpleWrite.
    received = 0;
    result = SimpleReadWrite(handle, code, 1, value, 1, nullptr, 0, &received);
    report("SimpleReadWrite 0x3001 (write)", result);
    failures += result != ZELMICSPI_OK;

    // A method call returns one 32-bit value from the instrument.
    int32_t method_result = 0;
    const uint8_t arguments[2] = {1, 2};
    result = ZELMICSPI_CallMethod(handle, &method_result, 0x3002, arguments, sizeof arguments);
    report("ZELMICSPI_CallMethod 0x3002", result);
    if (result == ZELMICSPI_OK)
        std::printf("%-34s %ld\n", "  value", static_cast<long>(method_result));
    failures += result != ZELMICSPI_OK;

    // A failure on purpose: the box serial number is read only, and the
    // instrument says so with a non-zero status word, which the call returns.
    const uint8_t serial[4] = {0};
    result = SimpleWrite(handle, ZELMICSPI_CMD_SERIAL, serial, sizeof serial);
    report("SimpleWrite QUENVO_SERIAL", result);
    if (result == ZELMICSPI_OK) {
        std::printf("expected the instrument to refuse writing the box serial number\n");
        ++failures;
    }

    // The last trace line tells what the library saw.
    zelmicspi_char16 line[256];
    ZELMICSPI_GetLogLine(line, sizeof line);
    std::printf("%-34s ", "last trace line");
    for (const zelmicspi_char16 *c = line; *c != 0; ++c)
        std::putchar(*c < 0x80 ? static_cast<char>(*c) : '?');
    std::printf("\n");

    result = ZELMICSPI_Close(handle);
    report("ZELMICSPI_Close", result);
    failures += result != ZELMICSPI_OK;
    return failures == 0 ? 0 : 1;
}
