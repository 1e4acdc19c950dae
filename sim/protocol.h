// The instrument's side of the protocol, without any line: a request in, the
// reply data out. Kept apart from the pty so the serving thread only moves
// bytes and applies faults.
#pragma once

#include "simulator.h"
#include "wire_format.h"

#include <cstddef>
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

// Incremental reader of USB request frames (wire_format.h).
class UsbDecoder {
public:
    // Consumes bytes; returns how many were used. Stops after a frame's last
    // byte, so the rest belongs to the next frame.
    std::size_t feed(const std::uint8_t *data, std::size_t length);
    bool complete() const noexcept { return state_ == State::complete; }
    const std::vector<std::uint8_t> &data() const noexcept { return data_; }
    void reset();

private:
    enum class State { hunt, length, data, complete };
    State state_ = State::hunt;
    std::uint8_t header_[wire::frame_length_size] = {};
    std::size_t header_got_ = 0;
    std::uint32_t length_ = 0;
    std::vector<std::uint8_t> data_;
};

std::vector<std::uint8_t> usb_frame(const std::vector<std::uint8_t> &data);

} // namespace zelmic::sim::detail
