// A program gets no DllMain notifications, so in the test program that links
// the library's core in, this object's lifetime stands in for process attach
// and detach. Nothing else runs the library during static initialisation.
#include "process/lifecycle.h"

namespace {

struct ProcessLifetime {
    ProcessLifetime() { zelmic::process::process_attach(); }
    ~ProcessLifetime() { zelmic::process::process_detach(); }
    ProcessLifetime(const ProcessLifetime &) = delete;
    ProcessLifetime &operator=(const ProcessLifetime &) = delete;
} lifetime;

} // namespace
