// The loader's notifications decide the lifetime of the process state.
// Thread notifications are left alone (no DisableThreadLibraryCalls): the
// statically linked runtime relies on them for its thread-local data.
#include <windows.h>

#include "frame/lifecycle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        zelmic::frame::process_attach();
        break;
    case DLL_PROCESS_DETACH:
        zelmic::frame::process_detach();
        break;
    default:
        break;
    }
    return TRUE;
}
