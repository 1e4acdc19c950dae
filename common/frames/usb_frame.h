// The USB frame, both directions, as wire_format.h lays it out: the frame
// header, then the data. Its encoder and incremental decoder, shared by the
// simulator, the tests' scripted transport and the benchmarks, and the part
// of the serial frame before its CRC. The library's
// own link reads the frame with one transport call per field instead, since
// the trace it writes follows those reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wire_format.h"

namespace quenvo::usb_frame {

// The whole frame for data, followed by `trailer` zero bytes: room for what
// another framing adds after the same header and data (the serial frame's
// CRC), without a second allocation.
std::vector<std::uint8_t> encode(const std::uint8_t *data, std::uint32_t length, std::size_t trailer = 0);

// Incremental decoder: feed bytes as they arrive; bytes before a lead byte
// are skipped and counted. Data beyond `keep` bytes is read but not kept, so
// a reply longer than the reader's capacity is taken whole and cut. A header
// announcing more than `longest` data bytes is refused as soon as it is in:
// a reader that takes such a length for line noise hunts again after it,
// instead of waiting for data that will never come.
class Decoder {
public:
    enum class State { need_more, complete, refused };

    explicit Decoder(std::size_t keep = SIZE_MAX, std::uint32_t longest = UINT32_MAX)
        : keep_(keep), longest_(longest)
    {
    }

    // Consume bytes from data; returns how many were used. Stops after the
    // frame's last byte (or a refused header's), so left-over bytes belong
    // to whatever follows.
    std::size_t feed(const std::uint8_t *data, std::size_t length);

    State state() const noexcept { return state_; }
    // True once the lead byte and the length field are in: a frame is under
    // way, or done.
    bool has_header() const noexcept { return header_got_ == sizeof header_; }
    // The frame's announced data length (valid once the header is in).
    std::uint32_t length() const noexcept { return length_; }
    // The kept data bytes: min(length, keep).
    const std::vector<std::uint8_t> &data() const noexcept { return data_; }
    // Data bytes read past `keep` and dropped.
    std::uint32_t dropped() const noexcept { return data_got_ - static_cast<std::uint32_t>(data_.size()); }
    // Bytes skipped while hunting for the lead byte.
    std::size_t skipped() const noexcept { return skipped_; }

private:
    std::size_t keep_;
    std::uint32_t longest_;
    State state_ = State::need_more;
    bool have_lead_ = false;
    std::uint8_t header_[zelmic::wire::frame_length_size] = {};
    std::size_t header_got_ = 0;
    std::uint32_t length_ = 0;
    std::uint32_t data_got_ = 0;
    std::size_t skipped_ = 0;
    std::vector<std::uint8_t> data_;
};

} // namespace quenvo::usb_frame
