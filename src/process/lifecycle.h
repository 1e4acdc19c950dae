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

// Around fork(), on the systems that have it: the entry point has these run
// before the fork, in the forking thread, and after it in the parent and in
// the child. The child has only that thread, so no lock may be left held
// there by a thread it has not.
//
// Locks held only for a copy or a trace line's append (the trace's) are
// taken before the fork, so that the child's copy of what they guard is
// whole, and let go on both sides. The exchange lock is not: it is held
// for a whole exchange, up to the read time-out, and waiting for it would
// make fork() wait that long. What it guards is the line's conversation in
// flight, which belongs to a thread the child has not, so the child makes
// it anew, unlocked. The transports have handlers of their own, which take
// their handle tables' locks; no code holds one of those and a trace lock
// at once, so the handlers' order across the libraries can't deadlock.
void before_fork() noexcept;
void after_fork_in_parent() noexcept;
void after_fork_in_child() noexcept;

} // namespace zelmic::process
