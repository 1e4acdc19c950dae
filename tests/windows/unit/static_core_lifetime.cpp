// A program gets no DllMain notifications, so in the test program that links
// the library's core in, this object's lifetime stands in for process attach
// and detach. Nothing else runs the library during static initialisation.
#include "frame/lifecycle.h"

namespace {

struct ProcessLifetime {
    ProcessLifetime() { zelmic::frame::process_attach(); }
    ~ProcessLifetime() { zelmic::frame::process_detach(); }
    ProcessLifetime(const ProcessLifetime &) = delete;
    ProcessLifetime &operator=(const ProcessLifetime &) = delete;
} lifetime;

} // namespace
