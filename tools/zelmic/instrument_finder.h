// zelmic --find: which of the ports the user names holds the instrument
// asked for. Only those ports are probed (writing to an unknown device can
// harm it), each with a short time-out, busy ones skipped.
#pragma once

#include <ostream>
#include <string>

#include "invocation.h"

namespace zelmic::tool {

// The device path of the first candidate whose identity matches
// options.find, probed over options.link; each probe's outcome goes to notes
// ("zelmic: /dev/ttyUSB0: ident 0x1234, serial number 1000"). Throws
// DeviceError when no candidate matches (exit status 1).
std::string find_instrument(const ConnectionOptions &options, std::ostream &notes);

// The candidate ports of the patterns, each once, in the order found: a
// VID:PID names the present ports with that USB identity, anything else is
// a path pattern.
std::vector<std::string> candidate_ports(const std::vector<std::string> &patterns);

} // namespace zelmic::tool
