// The loader's notifications decide the lifetime of the process state.
// Thread notifications are left alone (no DisableThreadLibraryCalls): the
// statically linked runtime relies on them for its thread-local data.
#include <windows.h>

#include "process/lifecycle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        zelmic::process::process_attach();
        break;
    case DLL_PROCESS_DETACH:
        zelmic::process::process_detach();
        break;
    default:
        break;
    }
    return TRUE;
}
