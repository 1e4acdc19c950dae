// POSIX has no loader notifications; the shared object's constructor and
// destructor functions stand in for process attach and detach, so the locks
// exist before the first call and are released at unload (dlclose or exit).
#include "process/lifecycle.h"

namespace {

__attribute__((constructor)) void on_library_load() { zelmic::process::process_attach(); }

__attribute__((destructor)) void on_library_unload() { zelmic::process::process_detach(); }

} // namespace
