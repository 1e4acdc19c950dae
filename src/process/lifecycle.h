// Load and unload of the library. The entry points beside this header call
// these from the loader's process notifications (DllMain on Windows,
// constructor and destructor functions of the shared object on POSIX).
#pragma once

namespace zelmic::process {

// Reset the process state and create the locks. Called once at load,
// before any exported call can run.
void process_attach() noexcept;

// Delete the locks. Called once at unload, after the last exported call.
void process_detach() noexcept;

} // namespace zelmic::process
