// A reading taken again and again on one connection (--interval, --count):
// one line or JSON object per reading, each with its time, until the count
// is reached or the run is interrupted; then a summary on stderr.
#pragma once

#include <ostream>

#include "invocation.h"

namespace zelmic::tool {

// Returns the exit status: 0 when every reading succeeded, else that of the
// last one that failed.
int run_polled(const Invocation &invocation, std::ostream &out, std::ostream &err);

} // namespace zelmic::tool
