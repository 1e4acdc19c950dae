// One run of the tool, from a checked command line to its exit status.
#pragma once

#include <ostream>

#include "invocation.h"

namespace zelmic::tool {

// Results go to out, notes and the failure message to err. Returns the exit
// status (errors.h).
int run(const Invocation &invocation, std::ostream &out, std::ostream &err);

} // namespace zelmic::tool
