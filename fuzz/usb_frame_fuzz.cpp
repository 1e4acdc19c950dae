// The USB frame decoder on arbitrary line bytes, fed in arbitrary pieces and
// with arbitrary keep and longest limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.h"
#include "frame_decoding.h"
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
    const std::size_t used = feed_in_pieces(decoder, data, size, piece);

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

    check_round_trip<frame::Decoder>([](const std::uint8_t *bytes, std::uint32_t length) {
        return frame::encode(bytes, length);
    }, data, size);
    return 0;
}
