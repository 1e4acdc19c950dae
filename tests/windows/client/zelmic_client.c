/*
 * A host application as many are written for this DLL: it has never seen
 * zelmicspi.h, loads the DLL at run time, finds every call by its plain name
 * and declares the calls itself, __stdcall, from their documentation. It
 * reads the DLL's version resource, drives the fake instrument behind the
 * fake transports next to it, over USB and over the serial link, loads the
 * DLL a second time to see it start afresh, and exits non-zero on any
 * surprise.
 *
 * Every call is made through CALL, which compares the stack pointer before
 * and after: a call whose convention does not match ours (a cdecl export,
 * or a wrong argument size) leaves it moved, which otherwise would go
 * unnoticed until much later.
 */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef struct {
    uint8_t bytes[7];
} Record7;

typedef int32_t(__stdcall *TransceiveData)(uint32_t, const uint8_t *, uint32_t, uint8_t *, uint32_t, uint32_t *);
typedef int32_t(__stdcall *HandleOnly)(uint32_t);
typedef int32_t(__stdcall *SetTimeout)(uint32_t, uint32_t);
typedef int32_t(__stdcall *GetIdent)(uint32_t, uint16_t *);
typedef int32_t(__stdcall *GetSerialNumber)(uint32_t, uint32_t *);
typedef int32_t(__stdcall *SetRecord)(uint32_t, Record7);
typedef int32_t(__stdcall *GetRecord)(uint32_t, Record7 *);
typedef int32_t(__stdcall *NoArguments)(void);
typedef int32_t(__stdcall *GetLogLine)(wchar_t *, uint32_t);
/* The C++ calls keep C++'s default convention, cdecl. */
typedef void (*LogData)(const wchar_t *, const uint8_t *, uint32_t);

static const char *const plain_names[] = {
    "ZELMICSPI_TransceiveData",  "ZELMICSPI_Close",          "ZELMICSPI_SetTimeout",
    "ZELMICSPI_GetIdent",        "ZELMICSPI_GetSerialNumber", "ZELMICSPI_CallMethod",
    "ZELMICSPI_GetSerialNumberBox", "ZELMICSPI_SetNO2Addition", "ZELMICSPI_GetNO2Addition",
    "ZELMICSPI_SetO2Ref",        "ZELMICSPI_GetO2Ref",       "ZELMICSPI_GetBoxList",
    "ZELMICSPI_StartLogging",    "ZELMICSPI_GetLogLine",     "ZELMICSPI_SetLogCallback",
};

static const char *const cpp_names[] = {
    "_Z7LogDataPKwPKhj",
    "_Z10SimpleReadjjPhjPj",
    "_Z11SimpleWritejjPKhj",
    "_Z15SimpleReadWritejjjPKhjPhjPj",
};

#define SERIAL_HANDLE 0x10000000u

static int failures;

static void fail(const char *what)
{
    fprintf(stderr, "FAIL: %s\n", what);
    ++failures;
}

static uintptr_t stack_before, stack_after;

#define CALL(expression)                                                                                    \
    do {                                                                                                    \
        __asm__ volatile("movl %%esp, %0" : "=m"(stack_before));                                          \
        expression;                                                                                         \
        __asm__ volatile("movl %%esp, %0" : "=m"(stack_after));                                           \
        if (stack_before != stack_after)                                                                    \
            fail("stack pointer moved across: " #expression);                                              \
    } while (0)

static FARPROC find(HMODULE library, const char *name)
{
    FARPROC address = GetProcAddress(library, name);
    if (address == NULL)
        fprintf(stderr, "FAIL: %s is not exported\n", name), ++failures;
    return address;
}

#define FIND(type, name) ((type)(void (*)(void))find(library, name))

/* The trace file as it stands, or an empty string. */
static void read_trace_file(char *contents, size_t capacity)
{
    wchar_t path[MAX_PATH + 32];
    DWORD length = GetTempPathW(MAX_PATH + 1, path);
    HANDLE file;
    DWORD got = 0;
    contents[0] = '\0';
    if (length == 0 || length > MAX_PATH)
        return;
    wcscat(path, L"zelmicLog.txt");
    file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                       OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (ReadFile(file, contents, (DWORD)(capacity - 1), &got, NULL))
        contents[got] = '\0';
    CloseHandle(file);
}

/* Set before the thread starts: a function pointer can't travel through
   CreateThread's data pointer in ISO C. */
static GetIdent thread_get_ident;

static DWORD WINAPI identify_on_a_thread(LPVOID parameter)
{
    GetIdent get_ident = thread_get_ident;
    uint16_t ident = 0;
    int32_t result;
    (void)parameter;
    CALL(result = get_ident(0, &ident));
    return result == 0 && ident == 0x1234 ? 0 : 1;
}

/* The version resource, as an installer or a host's about box reads it. */
static void check_version_resource(void)
{
    static char data[4096];
    DWORD ignored = 0;
    VS_FIXEDFILEINFO *info = NULL;
    UINT length = 0;
    DWORD size = GetFileVersionInfoSizeW(L"zelmicspi.dll", &ignored);
    if (size == 0 || size > sizeof data || !GetFileVersionInfoW(L"zelmicspi.dll", 0, size, data) ||
        !VerQueryValueW(data, L"\\", (void **)&info, &length) || length < sizeof *info) {
        fail("zelmicspi.dll has no version resource");
        return;
    }
    if (info->dwFileVersionMS != (DWORD)MAKELONG(ZELMICSPI_EXPECTED_MINOR, ZELMICSPI_EXPECTED_MAJOR) ||
        HIWORD(info->dwFileVersionLS) != ZELMICSPI_EXPECTED_PATCH)
        fail("the version resource does not give the project's version");
}

static int same_record(const Record7 *record, const uint8_t *expected)
{
    return memcmp(record->bytes, expected, 7) == 0;
}

int main(void)
{
    static const uint8_t first_record[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    static const Record7 new_record = {{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}};
    static const uint8_t log_bytes[2] = {0x01, 0xAB};
    HMODULE library;
    size_t i;
    int round;

    check_version_resource();
    for (round = 0; round < 2; ++round) {
        uint16_t ident = 0;
        uint32_t serial_number = 0;
        Record7 record;
        wchar_t line[64];
        char trace[4096];
        int32_t result;
        HANDLE thread;
        DWORD thread_result = 1;

        library = LoadLibraryW(L"zelmicspi.dll");
        if (library == NULL) {
            fprintf(stderr, "FAIL: zelmicspi.dll does not load (error %lu)\n", GetLastError());
            return 1;
        }
        for (i = 0; i < sizeof plain_names / sizeof plain_names[0]; ++i)
            find(library, plain_names[i]);
        for (i = 0; i < sizeof cpp_names / sizeof cpp_names[0]; ++i)
            find(library, cpp_names[i]);
        if (GetProcAddress(library, "ZELMICSPI_Close@4") != NULL)
            fail("the decorated name ZELMICSPI_Close@4 is exported too");
        if (failures != 0)
            return 1;

        {
            GetIdent get_ident = FIND(GetIdent, "ZELMICSPI_GetIdent");
            GetSerialNumber get_serial_number = FIND(GetSerialNumber, "ZELMICSPI_GetSerialNumber");
            GetRecord get_no2 = FIND(GetRecord, "ZELMICSPI_GetNO2Addition");
            SetRecord set_no2 = FIND(SetRecord, "ZELMICSPI_SetNO2Addition");
            SetTimeout set_timeout = FIND(SetTimeout, "ZELMICSPI_SetTimeout");
            HandleOnly close_handle = FIND(HandleOnly, "ZELMICSPI_Close");
            NoArguments start_logging = FIND(NoArguments, "ZELMICSPI_StartLogging");
            GetLogLine get_log_line = FIND(GetLogLine, "ZELMICSPI_GetLogLine");
            LogData log_data = FIND(LogData, "_Z7LogDataPKwPKhj");

            /* A fresh load knows no identity: the fake refuses the request. */
            CALL(result = get_no2(0, &record));
            if (result != -3)
                fail(round == 0 ? "a request before identification was accepted"
                                : "the identity survived unloading the DLL");
            /* Nor is the trace file on: in the second round the first
               round's file is still there to catch a stray line. */
            CALL(log_data(L"unlogged", NULL, 0));
            read_trace_file(trace, sizeof trace);
            if (strstr(trace, "unlogged") != NULL)
                fail("the trace file was written before ZELMICSPI_StartLogging");

            CALL(result = start_logging());
            if (result != 0)
                fail("ZELMICSPI_StartLogging");
            CALL(result = set_timeout(0, 500));
            if (result != 0)
                fail("ZELMICSPI_SetTimeout");

            CALL(result = get_ident(0, &ident));
            if (result != 0 || ident != 0x1234)
                fail("ZELMICSPI_GetIdent over USB");
            CALL(result = get_serial_number(0, &serial_number));
            if (result != 0 || serial_number != 1000)
                fail("ZELMICSPI_GetSerialNumber over USB");

            CALL(result = get_no2(0, &record));
            if (result != 0 || !same_record(&record, first_record))
                fail("ZELMICSPI_GetNO2Addition over USB");
            /* A 7-byte structure by value: 12 bytes of arguments on the stack. */
            CALL(result = set_no2(0, new_record));
            if (result != 0)
                fail("ZELMICSPI_SetNO2Addition over USB");
            CALL(result = get_no2(0, &record));
            if (result != 0 || !same_record(&record, new_record.bytes))
                fail("ZELMICSPI_GetNO2Addition after the write");

            CALL(result = get_no2(SERIAL_HANDLE, &record));
            if (result != 0 || !same_record(&record, first_record))
                fail("ZELMICSPI_GetNO2Addition over the serial link");

            /* Another thread: the DLL sees its attach and detach, and the
               exchange lock works across threads. */
            thread_get_ident = get_ident;
            thread = CreateThread(NULL, 0, identify_on_a_thread, NULL, 0, NULL);
            if (thread == NULL || WaitForSingleObject(thread, 10000) != WAIT_OBJECT_0 ||
                !GetExitCodeThread(thread, &thread_result) || thread_result != 0)
                fail("ZELMICSPI_GetIdent on a second thread");
            if (thread != NULL)
                CloseHandle(thread);

            CALL(log_data(L"client", log_bytes, sizeof log_bytes));
            memset(line, 0xFF, sizeof line);
            CALL(result = get_log_line(line, sizeof line));
            if (result != 0 || wcscmp(line, L"client 01 AB ") != 0)
                fail("LogData and ZELMICSPI_GetLogLine");

            read_trace_file(trace, sizeof trace);
            if (strstr(trace, ">>> 42 \r\n") == NULL || strstr(trace, "client 01 AB \r\n") == NULL)
                fail("the trace file in the temporary directory");

            /* Leave the fake as it was found, for the second round. */
            {
                Record7 restore;
                memcpy(restore.bytes, first_record, 7);
                CALL(result = set_no2(0, restore));
            }
            CALL(result = close_handle(0));
            if (result != 0)
                fail("ZELMICSPI_Close");
        }

        if (!FreeLibrary(library))
            fail("FreeLibrary");
    }

    if (failures == 0)
        printf("zelmic_client: all calls behaved\n");
    return failures == 0 ? 0 : 1;
}
