/*
 * Catches Ctrl-C and Ctrl-Break through a console handler that sets a flag and then an event,
 * which ends a sleep in wait early.
 */
#include <windows.h>

#include <atomic>

#include "interrupt.h"

namespace zelmic::tool::interrupt {

namespace {

std::atomic<bool> caught{false};
HANDLE wake = nullptr; // set by the handler, waited on between readings

// Windows runs this on a thread of its own, hence the atomic flag.
BOOL WINAPI on_interrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // Stored before the event is set, so a wait that wakes finds the flag true.
    caught.store(true);
    SetEvent(wake);
    return TRUE;
}

} // namespace

void catch_interrupts()
{
    // Manual reset: once set, the event stays set and later waits return at once. Without an event
    // no handler is installed, and Ctrl-C keeps its default.
    if (wake == nullptr)
        wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wake != nullptr)
        SetConsoleCtrlHandler(on_interrupt, TRUE);
}

bool interrupted() { return caught.load(); }

bool wait(std::uint32_t ms)
{
    if (wake != nullptr)
        WaitForSingleObject(wake, ms);
    else
        Sleep(ms);
    return interrupted();
}

} // namespace zelmic::tool::interrupt
