// A host as the Microsoft toolchain builds one: compiled by clang-cl in
// Microsoft mode and linked by lld-link against the .lib import libraries
// alone, with no C or C++ runtime, so that nothing of GCC's can stand in for
// what the DLLs and their import libraries must provide. It makes all 19
// calls through the header, the four C++ ones included, over the real
// transports to the Linux simulator, and checks results, out-values and the
// trace file. It is built twice on x86: with the compiler's default
// convention, and with /Gz, which makes __stdcall the default, so that every
// call must be declared with its own convention (the C++ ones __cdecl) to be
// found in the import libraries and called rightly.
//
//   ms_host usb COMn | serial COMn
//
// The serial run switches block mode on, so that the trace shows its
// exchanges and the simulator checks the identity in every command request.
// The trace file goes to the working directory.
#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "zelmicspi.h"

// The few kernel32 calls a host without a runtime needs (kernel32.def).
extern "C" {
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *data, unsigned long length,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) char *__stdcall GetCommandLineA(void);
__declspec(dllimport) unsigned long __stdcall GetCurrentDirectoryW(unsigned long length, wchar_t *buffer);
__declspec(dllimport) int __stdcall SetEnvironmentVariableW(const wchar_t *name, const wchar_t *value);
__declspec(dllimport) void *__stdcall CreateFileW(const wchar_t *path, unsigned long access, unsigned long share,
                                                  void *security, unsigned long disposition, unsigned long flags,
                                                  void *templateFile);
__declspec(dllimport) int __stdcall ReadFile(void *file, void *data, unsigned long length, unsigned long *read,
                                             void *overlapped);
__declspec(dllimport) int __stdcall CloseHandle(void *handle);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

// The compiler emits calls to these for aggregate copies and clears, as
// __cdecl whatever the default convention.
void *__cdecl memset(void *to, int value, decltype(sizeof 0) length)
{
    auto *bytes = static_cast<volatile unsigned char *>(to);
    while (length--)
        *bytes++ = static_cast<unsigned char>(value);
    return to;
}
void *__cdecl memcpy(void *to, const void *from, decltype(sizeof 0) length)
{
    auto *out = static_cast<volatile unsigned char *>(to);
    const auto *in = static_cast<const unsigned char *>(from);
    while (length--)
        *out++ = *in++;
    return to;
}
}

namespace {

const unsigned long std_output = static_cast<unsigned long>(-11);
const unsigned long generic_read = 0x80000000ul;
const unsigned long share_read_write = 3;
const unsigned long open_existing = 3;
void *const invalid_handle = reinterpret_cast<void *>(static_cast<decltype(sizeof 0)>(-1));

int failures = 0;

unsigned length_of(const char *text)
{
    unsigned n = 0;
    while (text[n])
        ++n;
    return n;
}

bool same(const char *a, const char *b, unsigned length)
{
    for (unsigned i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool same_bytes(const uint8_t *a, const uint8_t *b, unsigned length)
{
    return same(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b), length);
}

void print(const char *text)
{
    unsigned long written = 0;
    WriteFile(GetStdHandle(std_output), text, length_of(text), &written, nullptr);
}

void print_number(int32_t value)
{
    char digits[16];
    char *at = digits + sizeof digits;
    *--at = '\0';
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--at = '-';
    print(at);
}

void check(bool ok, const char *what, int32_t result)
{
    if (ok)
        return;
    print("FAIL: ");
    print(what);
    print(" (result ");
    print_number(result);
    print(")\n");
    ++failures;
}

// The program's arguments, split at spaces; the program's own name, quoted
// or not, is skipped.
char command_line[512];
const char *arguments[4];
int argument_count = 0;

void split_command_line()
{
    const char *from = GetCommandLineA();
    unsigned n = 0;
    while (from[n] && n + 1 < sizeof command_line) {
        command_line[n] = from[n];
        ++n;
    }
    char *at = command_line;
    if (*at == '"') {
        ++at;
        while (*at && *at != '"')
            ++at;
        if (*at)
            ++at;
    } else {
        while (*at && *at != ' ')
            ++at;
    }
    while (*at && argument_count < 4) {
        while (*at == ' ')
            *at++ = '\0';
        if (!*at)
            break;
        arguments[argument_count++] = at;
        while (*at && *at != ' ')
            ++at;
    }
}

bool is(const char *argument, const char *word)
{
    const unsigned n = length_of(word);
    return length_of(argument) == n && same(argument, word, n);
}

// ---- The trace ------------------------------------------------------------

wchar_t trace_directory[260];
char trace[16384];
unsigned trace_length = 0;

bool start_trace_here()
{
    const unsigned long n = GetCurrentDirectoryW(200, trace_directory);
    return n > 0 && n < 200 && SetEnvironmentVariableW(L"TMP", trace_directory) != 0 &&
           ZELMICSPI_StartLogging() == 0;
}

bool read_trace()
{
    wchar_t path[260];
    unsigned n = 0;
    while (trace_directory[n]) {
        path[n] = trace_directory[n];
        ++n;
    }
    for (const wchar_t *name = L"\\" ZELMICSPI_TRACE_FILE_NAME; *name; ++name)
        path[n++] = *name;
    path[n] = L'\0';
    void *file = CreateFileW(path, generic_read, share_read_write, nullptr, open_existing, 0, nullptr);
    if (file == invalid_handle)
        return false;
    unsigned long got = 0;
    const int ok = ReadFile(file, trace, sizeof trace - 1, &got, nullptr);
    CloseHandle(file);
    trace_length = static_cast<unsigned>(got);
    return ok != 0 && trace_length < sizeof trace - 1;
}

// Each expected line must be a whole line of the trace file, after the line
// the previous one matched.
unsigned trace_position = 0;

void expect_trace_line(const char *line)
{
    const unsigned n = length_of(line);
    for (unsigned at = trace_position; at + n + 2 <= trace_length;) {
        if (same(trace + at, line, n) && same(trace + at + n, "\r\n", 2)) {
            trace_position = at + n + 2;
            return;
        }
        while (at < trace_length && trace[at] != '\n')
            ++at;
        ++at;
    }
    print("FAIL: trace file lacks, in its place: \"");
    print(line);
    print("\"\n");
    ++failures;
}

bool last_line_is(const wchar_t *expected)
{
    zelmicspi_char16 line[256];
    if (ZELMICSPI_GetLogLine(line, sizeof line) != 0)
        return false;
    unsigned i = 0;
    for (; expected[i]; ++i)
        if (line[i] != expected[i])
            return false;
    return line[i] == 0;
}

// ---- The calls ------------------------------------------------------------

zelmicspi_record7 changed(const zelmicspi_record7 &record)
{
    zelmicspi_record7 out = record;
    for (auto &byte : out.bytes)
        byte = static_cast<uint8_t>(byte ^ 0x5A);
    return out;
}

// Read a record, write a changed one, and read that back. The record travels
// by value, on x86 as a __stdcall argument of 8 bytes.
using GetRecord = int32_t(ZELMICSPI_CALL *)(uint32_t handle, zelmicspi_record7 *record);
using SetRecord = int32_t(ZELMICSPI_CALL *)(uint32_t handle, zelmicspi_record7 record);

void record_calls(uint32_t handle, GetRecord get, SetRecord set, const zelmicspi_record7 &initial,
                  const char *get_name, const char *set_name)
{
    zelmicspi_record7 record = {};
    int32_t result = get(handle, &record);
    check(result == 0 && same_bytes(record.bytes, initial.bytes, 7), get_name, result);
    result = set(handle, changed(initial));
    check(result == 0, set_name, result);
    record = zelmicspi_record7{};
    result = get(handle, &record);
    check(result == 0 && same_bytes(record.bytes, changed(initial).bytes, 7), set_name, result);
}

void trace_calls(bool usb, uint32_t handle)
{
    static const uint8_t bytes[] = {0x01, 0x02, 0x03};
    LogData(L"MS host", bytes, sizeof bytes);
    check(last_line_is(L"MS host 01 02 03 "), "LogData, then ZELMICSPI_GetLogLine", 0);

    // 10 bytes hold four code units and the terminator, and nothing more is written.
    zelmicspi_char16 cut[8];
    for (auto &unit : cut)
        unit = L'#';
    const int32_t result = ZELMICSPI_GetLogLine(cut, 10);
    check(result == 0 && cut[0] == L'M' && cut[3] == L'h' && cut[4] == 0 && cut[5] == L'#',
          "ZELMICSPI_GetLogLine cuts to its capacity", result);

    static int callback_slot;
    check(ZELMICSPI_SetLogCallback(&callback_slot) == 0, "ZELMICSPI_SetLogCallback", 0);

    check(ZELMICSPI_SetTimeout(handle, 500) == 0, "ZELMICSPI_SetTimeout", 0);
    check(last_line_is(usb ? L"+++ set USB timeout to 500 msec. " : L"MS host 01 02 03 "),
          "ZELMICSPI_SetTimeout traces on USB only", 0);
}

void link_calls(uint32_t handle)
{
    static const uint8_t ident_request[] = {0x42};
    static const uint8_t ident_reply[] = {0, 0, 0, 0, 0x34, 0x12};
    uint8_t reply[16];
    uint32_t received = 99;
    int32_t result = ZELMICSPI_TransceiveData(ZELMICSPI_INVALID_HANDLE, ident_request, 1, reply, sizeof reply,
                                              &received);
    check(result == ZELMICSPI_ERR_HANDLE && received == 99, "ZELMICSPI_TransceiveData refuses the invalid handle",
          result);
    result = ZELMICSPI_TransceiveData(handle, ident_request, 1, reply, sizeof reply, &received);
    check(result == 0 && received == 6 && same_bytes(reply, ident_reply, 6), "ZELMICSPI_TransceiveData", result);
}

void identification_calls(uint32_t handle)
{
    uint16_t ident = 0;
    int32_t result = ZELMICSPI_GetIdent(handle, &ident);
    check(result == 0 && ident == 0x1234, "ZELMICSPI_GetIdent", result);
    uint32_t serial_number = 0;
    result = ZELMICSPI_GetSerialNumber(handle, &serial_number);
    check(result == 0 && serial_number == 1000, "ZELMICSPI_GetSerialNumber", result);
}

void typed_calls(uint32_t handle)
{
    static const uint8_t box_serial[] = {0x4D, 0x3C, 0x2B, 0x1A};
    static const zelmicspi_record7 no2_addition = {{0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76}};
    static const zelmicspi_record7 o2_reference = {{0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06}};
    static const uint8_t boxes[] = {0x11, 0x01, 0x22, 0x02, 0x33, 0x03};

    uint8_t serial[4] = {};
    int32_t result = ZELMICSPI_GetSerialNumberBox(handle, serial);
    check(result == 0 && same_bytes(serial, box_serial, 4), "ZELMICSPI_GetSerialNumberBox", result);

    record_calls(handle, ZELMICSPI_GetNO2Addition, ZELMICSPI_SetNO2Addition, no2_addition,
                 "ZELMICSPI_GetNO2Addition", "ZELMICSPI_SetNO2Addition");
    record_calls(handle, ZELMICSPI_GetO2Ref, ZELMICSPI_SetO2Ref, o2_reference, "ZELMICSPI_GetO2Ref",
                 "ZELMICSPI_SetO2Ref");

    uint8_t leading = 0;
    uint8_t list[8] = {};
    result = ZELMICSPI_GetBoxList(handle, &leading, list, 4);
    check(result == 0 && leading == 3 && same_bytes(list, boxes, 6) && list[6] == 0, "ZELMICSPI_GetBoxList",
          result);
}

void generic_calls(uint32_t handle)
{
    // The simulator answers a read with a payload as a method call: the sum
    // of the payload's bytes.
    static const uint8_t arguments_of_call[] = {0x01, 0x02, 0xFF};
    int32_t value = 0;
    int32_t result = ZELMICSPI_CallMethod(handle, &value, 0x0123, arguments_of_call, 3);
    check(result == 0 && value == 0x102, "ZELMICSPI_CallMethod", result);

    // Codes the simulator does not know keep what is written to them.
    static const uint8_t written[] = {0xCA, 0xFE};
    result = SimpleWrite(handle, 0x0456, written, sizeof written);
    check(result == 0, "SimpleWrite", result);
    uint8_t buffer[16] = {};
    uint32_t received = 0;
    result = SimpleRead(handle, 0x0456, buffer, sizeof buffer, &received);
    check(result == 0 && received == 2 && same_bytes(buffer, written, 2), "SimpleRead gives what SimpleWrite wrote",
          result);

    static const uint8_t sent[] = {0x09, 0x08, 0x07};
    received = 0;
    result = SimpleReadWrite(handle, 0x0457, 1, sent, sizeof sent, nullptr, 0, &received);
    check(result == 0, "SimpleReadWrite writing", result);
    received = 0;
    result = SimpleReadWrite(handle, 0x0457, 0, nullptr, 0, buffer, sizeof buffer, &received);
    check(result == 0 && received == 3 && same_bytes(buffer, sent, 3), "SimpleReadWrite reading back", result);
}

// What the calls above must have left in the trace file, in this order.
void check_trace(bool usb)
{
    if (!read_trace()) {
        check(false, "the trace file can't be read", 0);
        return;
    }
    expect_trace_line("MS host 01 02 03 ");
    if (usb)
        expect_trace_line("+++ set USB timeout to 500 msec. ");
    expect_trace_line(usb ? ">>> 42 " : "BT> 42 ");
    expect_trace_line(usb ? "<<< 00 00 00 00 34 12 " : "BT< 00 00 00 00 34 12 ");
    expect_trace_line("III GET QUENVO_SERIAL ");
    // The identity stamped into a command request: ident 0x1234, serial number 1000.
    expect_trace_line(usb ? ">>> 4F 34 12 E8 03 00 00 00 21 " : "BT> 4F 34 12 E8 03 00 00 00 21 ");
    expect_trace_line(usb ? "<<< 4D 3C 2B 1A " : "BT< 4D 3C 2B 1A ");
    expect_trace_line("III GET QUENVO_NO2_ADDITION ");
    expect_trace_line("III SET QUENVO_NO2_ADDITION ");
    expect_trace_line("III GET QUENVO_O2REF ");
    expect_trace_line("III SET QUENVO_O2REF ");
    expect_trace_line("III GET QUENVO_LIST_BOX ");
    expect_trace_line("*** CallMethod ");
    // SimpleWrite's 11 bytes: the write flag set, the payload, ten bytes a line.
    expect_trace_line(usb ? ">>> 4F 34 12 E8 03 00 00 56 84 CA " : "BT> 4F 34 12 E8 03 00 00 56 84 CA ");
    expect_trace_line(usb ? ">>> FE " : "BT> FE ");
}

int run()
{
    split_command_line();
    if (argument_count != 2 || !(is(arguments[0], "usb") || is(arguments[0], "serial"))) {
        print("usage: ms_host usb COMn | serial COMn\n");
        return 2;
    }
    const bool usb = is(arguments[0], "usb");

    uint32_t handle = ZELMICSPI_INVALID_HANDLE;
    int32_t result;
    if (usb) {
        result = QUENVOUSB_Open(arguments[1], 0, &handle);
    } else {
        QUENVOSERIAL_SetBlockmode(1);
        result = QUENVOSERIAL_Open(arguments[1], 0, &handle);
    }
    if (result != QUENVO_OK) {
        check(false, "the COM port can't be opened", result);
        return 1;
    }
    check((QUENVOSERIAL_IsBlockmode() != 0) == !usb, "QUENVOSERIAL_IsBlockmode", 0);
    check(start_trace_here(), "ZELMICSPI_StartLogging in the working directory", 0);

    trace_calls(usb, handle);
    link_calls(handle);
    identification_calls(handle);
    typed_calls(handle);
    generic_calls(handle);
    result = ZELMICSPI_Close(handle);
    check(result == 0, "ZELMICSPI_Close", result);
    check_trace(usb);

    if (failures == 0) {
        print("ms_host: all 19 calls behaved over ");
        print(usb ? "USB\n" : "serial\n");
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

extern "C" void __cdecl host_main()
{
    ExitProcess(static_cast<unsigned int>(run()));
}
