// Ctrl-C for a run that goes on until interrupted: once caught, it ends the
// wait between readings rather than the process, so that the run can close
// the line and print its summary. The build picks interrupt_posix.cpp or
// interrupt_win32.cpp.
#pragma once

#include <cstdint>

namespace zelmic::tool::interrupt {

// From now on an interrupt (Ctrl-C, and on POSIX SIGTERM) is caught.
void catch_interrupts();

// Whether one has been caught.
bool interrupted();

// Sleeps ms milliseconds, or less if an interrupt comes; returns
// interrupted(). The sleep is the system's: nothing spins.
bool wait(std::uint32_t ms);

} // namespace zelmic::tool::interrupt
