// The serial line's frame, both directions, as wire_format.h lays it out: the
// frame header, the data, then the CRC over the length and data bytes. Its
// encoder and incremental decoder, shared by the serial transport and the
// instrument simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "usb_frame.h"
#include "wire_format.h"

namespace quenvo::serial_frame {

// The whole frame for data.
std::vector<std::uint8_t> encode(const std::uint8_t *data, std::uint32_t length);

// Incremental decoder: feed bytes as they arrive; bytes before a lead byte
// are skipped. Data beyond `keep` bytes is counted and checked but not kept,
// so a reply longer than the reader's capacity is read whole and cut.
class Decoder {
public:
    enum class State { need_more, complete, bad_crc };

    explicit Decoder(std::size_t keep = SIZE_MAX) : frame_(keep) {}

    // Consume bytes from data; returns how many were used. Stops after the
    // frame's last byte, so left-over bytes belong to whatever follows.
    std::size_t feed(const std::uint8_t *data, std::size_t length);

    State state() const noexcept { return state_; }
    // The frame's announced data length (valid once the header is in).
    std::uint32_t length() const noexcept { return frame_.length(); }
    // The kept data bytes: min(length, keep).
    const std::vector<std::uint8_t> &data() const noexcept { return frame_.data(); }
    // Bytes skipped while hunting for the lead byte.
    std::size_t skipped() const noexcept { return frame_.skipped(); }

private:
    std::size_t data_taken() const noexcept { return frame_.data().size() + frame_.dropped(); }

    // Everything before the CRC is a USB frame.
    usb_frame::Decoder frame_;
    State state_ = State::need_more;
    std::uint8_t crc_bytes_[zelmic::wire::serial_crc_size] = {};
    std::size_t crc_got_ = 0;
    std::uint16_t crc_ = zelmic::wire::serial_crc_initial;
};

} // namespace quenvo::serial_frame
