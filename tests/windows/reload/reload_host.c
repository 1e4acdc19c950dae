/*
 * A host that loads and unloads zelmicspi.dll (and with it the two transport
 * DLLs it imports) 1,000 times, as plug-in hosts do, making a few calls each
 * time, and counts its own handles and committed memory before and after.
 * Every handle must come back, and memory must stay flat: a leak of one
 * handle or a few hundred bytes a round shows plainly over the loop.
 */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define ROUNDS 1000
#define WARM_UP 5
/* Committed pages may move by a heap's growth step without a leak; the heap
 * blocks in use may differ by a few incidental allocations of the system's. */
#define PAGE_SLACK (64 * 1024)
#define HEAP_SLACK 1024

typedef int32_t(__stdcall *GetLogLine)(wchar_t *, uint32_t);
typedef int32_t(__stdcall *TransceiveData)(uint32_t, const uint8_t *, uint32_t, uint8_t *, uint32_t, uint32_t *);
typedef int32_t(__stdcall *HandleOnly)(uint32_t);
typedef int32_t(__stdcall *OpenDevice)(const char *, uint32_t, uint32_t *);

/* The system's handle table, as NtQuerySystemInformation reports it. */
typedef struct {
    ULONG process;
    UCHAR type;
    UCHAR flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
} HandleEntry;
typedef struct {
    ULONG count;
    HandleEntry entries[1];
} HandleTable;
typedef LONG(WINAPI *QuerySystem)(ULONG, PVOID, ULONG, PULONG);
#define SYSTEM_HANDLE_INFORMATION 16
#define STATUS_INFO_LENGTH_MISMATCH ((LONG)0xC0000004)

static long own_handles(void)
{
    QuerySystem query = (QuerySystem)(void (*)(void))GetProcAddress(GetModuleHandleA("ntdll.dll"),
                                                                     "NtQuerySystemInformation");
    ULONG size = 1u << 16;
    HandleTable *table = NULL;
    LONG status;
    long count = 0;
    if (query == NULL)
        return -1;
    for (;;) {
        HandleTable *grown = (HandleTable *)realloc(table, size);
        if (grown == NULL) {
            free(table);
            return -1;
        }
        table = grown;
        status = query(SYSTEM_HANDLE_INFORMATION, table, size, NULL);
        if (status != STATUS_INFO_LENGTH_MISMATCH)
            break;
        size *= 2;
    }
    if (status == 0) {
        const DWORD self = GetCurrentProcessId();
        for (ULONG i = 0; i < table->count; ++i)
            count += table->entries[i].process == self;
    } else {
        count = -1;
    }
    free(table);
    return count;
}

static size_t committed_private(void)
{
    size_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char *at = NULL;
    while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        const char *next = (const char *)region.BaseAddress + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return total;
}

/* Bytes in use in the process's heaps, the C runtime's among them. */
static size_t heap_in_use(void)
{
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    size_t total = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

static int round_trip(void)
{
    HMODULE library = LoadLibraryA("zelmicspi.dll");
    if (library == NULL) {
        fprintf(stderr, "LoadLibrary(zelmicspi.dll) failed: %lu\n", GetLastError());
        return 0;
    }
    GetLogLine get_log_line = (GetLogLine)(void (*)(void))GetProcAddress(library, "ZELMICSPI_GetLogLine");
    TransceiveData transceive = (TransceiveData)(void (*)(void))GetProcAddress(library, "ZELMICSPI_TransceiveData");
    HandleOnly close_handle = (HandleOnly)(void (*)(void))GetProcAddress(library, "ZELMICSPI_Close");
    OpenDevice open_usb = (OpenDevice)(void (*)(void))GetProcAddress(GetModuleHandleA("quenvoUSB.dll"), "QUENVOUSB_Open");
    int ok = get_log_line != NULL && transceive != NULL && close_handle != NULL && open_usb != NULL;
    if (ok) {
        wchar_t line[64];
        uint8_t reply[8];
        uint32_t received = 0;
        uint32_t handle = 0;
        const uint8_t request = 0x42;
        get_log_line(line, sizeof line);
        /* Calls that reach the transports' handle tables and fail there. */
        ok = transceive(7, &request, 1, reply, sizeof reply, &received) != 0 && close_handle(7) != 0 &&
             close_handle(0x10000007u) != 0 && open_usb("COM250", 0, &handle) != 0;
    }
    FreeLibrary(library);
    return ok;
}

int main(void)
{
    for (int i = 0; i < WARM_UP; ++i) {
        if (!round_trip())
            return 1;
    }
    const long handles_before = own_handles();
    const size_t memory_before = committed_private();
    const size_t heap_before = heap_in_use();
    if (handles_before < 0) {
        fprintf(stderr, "the handle table can't be read\n");
        return 1;
    }
    for (int i = 0; i < ROUNDS; ++i) {
        if (!round_trip()) {
            fprintf(stderr, "round %d failed\n", i);
            return 1;
        }
    }
    const long handles_after = own_handles();
    const size_t memory_after = committed_private();
    const size_t heap_after = heap_in_use();
    printf("%d load/unload rounds: handles %ld -> %ld, committed memory %lu -> %lu bytes, heap in use %lu -> %lu "
           "bytes\n",
           ROUNDS, handles_before, handles_after, (unsigned long)memory_before, (unsigned long)memory_after,
           (unsigned long)heap_before, (unsigned long)heap_after);
    if (handles_after != handles_before) {
        fprintf(stderr, "%ld handles leaked\n", handles_after - handles_before);
        return 1;
    }
    if (memory_after > memory_before + PAGE_SLACK) {
        fprintf(stderr, "committed memory grew by %lu bytes\n", (unsigned long)(memory_after - memory_before));
        return 1;
    }
    if (heap_after > heap_before + HEAP_SLACK) {
        fprintf(stderr, "heap in use grew by %lu bytes\n", (unsigned long)(heap_after - heap_before));
        return 1;
    }
    return 0;
}
