// The USB frame decoder on arbitrary line bytes, fed in arbitrary pieces and
// with arbitrary keep and longest limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.h"
#include "usb_frame.h"
#include "wire_format.h"

namespace frame = quenvo::usb_frame;
namespace wire = zelmic::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    // First byte: the keep limit; second: the piece size of each feed;
    // third: the longest length accepted (255: any).
    const std::size_t keep = data[0];
    const std::size_t piece = data[1] == 0 ? size : data[1];
    const std::uint32_t longest = data[2] == 0xFF ? UINT32_MAX : data[2];
    data += 3;
    size -= 3;

    frame::Decoder decoder(keep, longest);
    std::size_t used = 0;
    while (used < size && decoder.state() == frame::Decoder::State::need_more) {
        const std::size_t offered = std::min(piece, size - used);
        const std::size_t took = decoder.feed(data + used, offered);
        FUZZ_CHECK(took <= offered);
        FUZZ_CHECK(took > 0);
        used += took;
    }
    // A finished frame takes no more bytes: they belong to what follows.
    if (decoder.state() != frame::Decoder::State::need_more && used < size)
        FUZZ_CHECK(decoder.feed(data + used, size - used) == 0);

    const std::size_t start = decoder.skipped();
    if (decoder.has_header()) {
        FUZZ_CHECK(data[start] == wire::frame_lead_byte);
        FUZZ_CHECK(decoder.length() == wire::load_le32(data + start + wire::frame_length_offset));
    }
    switch (decoder.state()) {
    case frame::Decoder::State::complete:
        // The frame's bytes are the skipped ones, then lead, length, data.
        FUZZ_CHECK(decoder.length() <= longest);
        FUZZ_CHECK(used == start + wire::frame_header_size + decoder.length());
        FUZZ_CHECK(decoder.data().size() == std::min<std::size_t>(decoder.length(), keep));
        FUZZ_CHECK(decoder.data().size() + decoder.dropped() == decoder.length());
        FUZZ_CHECK(std::equal(decoder.data().begin(), decoder.data().end(), data + start + wire::frame_header_size));
        break;
    case frame::Decoder::State::refused:
        FUZZ_CHECK(decoder.length() > longest);
        FUZZ_CHECK(used == start + wire::frame_header_size);
        FUZZ_CHECK(decoder.data().empty());
        break;
    case frame::Decoder::State::need_more:
        FUZZ_CHECK(used == size);
        FUZZ_CHECK(decoder.data().size() <= keep);
        break;
    }

    // Whatever the input, its data sent in a frame comes back whole.
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(size, 300));
    const std::vector<std::uint8_t> encoded = frame::encode(data, length);
    frame::Decoder whole;
    FUZZ_CHECK(whole.feed(encoded.data(), encoded.size()) == encoded.size());
    FUZZ_CHECK(whole.state() == frame::Decoder::State::complete);
    FUZZ_CHECK(whole.length() == length);
    FUZZ_CHECK(std::equal(whole.data().begin(), whole.data().end(), data) && whole.data().size() == length);
    return 0;
}
