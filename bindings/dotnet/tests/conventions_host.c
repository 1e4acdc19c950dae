/*
 * The 32-bit Windows conventions of the .NET binding, checked where .NET
 * would meet them: each call the binding declares (declared_calls.h, written
 * from its declarations by ZelmicspiTests.exe declared-calls) is looked up in
 * its DLL by the name the binding asks for, and called with the arguments
 * pushed as the binding pushes them. A __stdcall function pops them itself,
 * a __cdecl one leaves them to the caller; what the call leaves on the stack
 * must be what the binding's declared convention expects, or .NET's
 * marshaller would unbalance the stack on every call.
 *
 * Every call gets an invalid handle, a zeroed scratch area for each pointer
 * and zero for each other value, so that none touches a device. Prints one
 * line per call and "N passed, N failed"; exit status 1 on any failure.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

enum argument { HANDLE_ARG, POINTER_ARG, ZERO_ARG };

struct declared_call {
    const char *dll;
    const char *name;
    int callee_pops; /* __stdcall */
    unsigned count;
    enum argument arguments[8];
};

#include "declared_calls.h"

static uint32_t scratch[64];

/* Push the words right to left, call, and give back how many bytes of them
   the call left on the stack, then drop them. */
static uint32_t call_counting(FARPROC function, const uint32_t *words, uint32_t count)
{
    uint32_t result, left;
    __asm__ volatile("movl %%esp, %%edi\n\t"
                     "movl %[count], %%ecx\n"
                     "1:\n\t"
                     "jecxz 2f\n\t"
                     "pushl -4(%[words],%%ecx,4)\n\t"
                     "decl %%ecx\n\t"
                     "jmp 1b\n"
                     "2:\n\t"
                     "call *%[function]\n\t"
                     "movl %%edi, %%ecx\n\t"
                     "subl %%esp, %%ecx\n\t"
                     "movl %%edi, %%esp\n\t"
                     : "=&a"(result), "=&c"(left)
                     : [function] "r"(function), [words] "r"(words), [count] "g"(count)
                     : "edi", "edx", "memory", "cc");
    (void)result;
    return left;
}

int main(void)
{
    unsigned passed = 0, failed = 0;
    for (size_t i = 0; i < sizeof declared / sizeof declared[0]; ++i) {
        const struct declared_call *call = &declared[i];
        HMODULE dll = LoadLibraryA(call->dll);
        FARPROC function = dll != NULL ? GetProcAddress(dll, call->name) : NULL;
        if (function == NULL) {
            printf("FAIL %s %s: not exported\n", call->dll, call->name);
            ++failed;
            continue;
        }
        uint32_t words[8];
        memset(scratch, 0, sizeof scratch);
        for (unsigned a = 0; a < call->count; ++a)
            words[a] = call->arguments[a] == HANDLE_ARG    ? 0xFFFFFFFFu
                       : call->arguments[a] == POINTER_ARG ? (uint32_t)(uintptr_t)scratch
                                                           : 0u;
        const uint32_t left = call_counting(function, words, call->count);
        const uint32_t expected = call->callee_pops ? 0u : 4u * call->count;
        if (left == expected) {
            printf("ok   %s %s (%s, %u bytes)\n", call->dll, call->name, call->callee_pops ? "__stdcall" : "__cdecl",
                   4u * call->count);
            ++passed;
        } else {
            printf("FAIL %s %s: %u of %u argument bytes left on the stack, the binding expects %u\n", call->dll,
                   call->name, left, 4u * call->count, expected);
            ++failed;
        }
    }
    printf("%u passed, %u failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
