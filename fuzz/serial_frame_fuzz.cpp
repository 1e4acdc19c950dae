// The serial frame decoder on arbitrary line bytes, fed in arbitrary pieces
// and with an arbitrary keep limit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.h"
#include "frame_decoding.h"
#include "serial_frame.h"
#include "wire_format.h"

namespace frame = quenvo::serial_frame;
namespace wire = zelmic::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // First byte: the keep limit; second: the piece size of each feed.
    const std::size_t keep = data[0];
    const std::size_t piece = data[1] == 0 ? size : data[1];
    data += 2;
    size -= 2;

    frame::Decoder decoder(keep);
    const std::size_t used = feed_in_pieces(decoder, data, size, piece);

    if (decoder.state() != frame::Decoder::State::need_more) {
        FUZZ_CHECK(decoder.data().size() == std::min<std::size_t>(decoder.length(), keep));
        // The frame's bytes are the skipped ones, then lead, length, data, CRC.
        const std::size_t start = decoder.skipped();
        FUZZ_CHECK(used == start + wire::frame_header_size + decoder.length() + wire::serial_crc_size);
        FUZZ_CHECK(data[start] == wire::frame_lead_byte);
        const std::vector<std::uint8_t> again = frame::encode(data + start + wire::frame_header_size, decoder.length());
        const bool crc_matches = again[again.size() - 2] == data[used - 2] && again.back() == data[used - 1];
        FUZZ_CHECK(crc_matches == (decoder.state() == frame::Decoder::State::complete));
        for (std::size_t i = 0; i < decoder.data().size(); ++i)
            FUZZ_CHECK(decoder.data()[i] == data[start + wire::frame_header_size + i]);
    } else {
        FUZZ_CHECK(used == size);
        FUZZ_CHECK(decoder.data().size() <= keep);
    }

    check_round_trip<frame::Decoder>(frame::encode, data, size);
    return 0;
}
