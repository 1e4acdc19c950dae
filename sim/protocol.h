// The instrument's side of the protocol, without any line: a request in, the
// reply data out. Kept apart from the pty so the serving thread only moves
// bytes and applies faults.
#pragma once

#include "simulator.h"

#include <cstdint>
#include <vector>

namespace zelmic::sim::detail {

// How a command request's bytes 1-6 are to be read.
enum class RequestForm {
    identity, // ident and serial number, checked against the instrument
    capacity, // link class, 0, reply capacity: no identity to check, the reply is cut
};

// The reply data for one request; applies writes to instrument.
std::vector<std::uint8_t> answer(Instrument &instrument, const std::vector<std::uint8_t> &request,
                                 RequestForm form);

} // namespace zelmic::sim::detail
