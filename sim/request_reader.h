// Request frames taken from the bytes an application writes, in either
// framing, as they arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "serial_frame.h"
#include "simulator.h"
#include "usb_frame.h"

namespace zelmic::sim::detail {

class RequestReader {
public:
    explicit RequestReader(Framing framing);

    // Consumes bytes until a frame is whole; returns how many were used.
    // When complete is set afterwards, frame holds the request's data. A
    // serial frame whose CRC is wrong is dropped, as line noise would be.
    std::size_t feed(const std::uint8_t *data, std::size_t length, bool &complete, std::vector<std::uint8_t> &frame);
    // Forgets a frame begun but not finished, as when its writer went away.
    void reset();

private:
    Framing framing_;
    quenvo::usb_frame::Decoder usb_;
    quenvo::serial_frame::Decoder serial_;
};

} // namespace zelmic::sim::detail
