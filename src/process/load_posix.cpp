// POSIX has no loader notifications; the shared object's constructor and
// destructor functions stand in for process attach and detach, so the locks
// exist before the first call and are released at unload (dlclose or exit).
//
// The fork handlers are registered at load as well. glibc drops a shared
// object's handlers when it is unloaded, so a dlclose leaves none pointing
// into unmapped code, and a load after it registers them afresh.
#include <pthread.h>

#include "process/lifecycle.h"

namespace {

void prepare_fork() { zelmic::process::before_fork(); }
void parent_after_fork() { zelmic::process::after_fork_in_parent(); }
void child_after_fork() { zelmic::process::after_fork_in_child(); }

__attribute__((constructor)) void on_library_load()
{
    zelmic::process::process_attach();
    // Fails only for want of memory; the library then works as before,
    // only not across a fork taken while another thread is inside it.
    (void)pthread_atfork(prepare_fork, parent_after_fork, child_after_fork);
}

__attribute__((destructor)) void on_library_unload() { zelmic::process::process_detach(); }

} // namespace
