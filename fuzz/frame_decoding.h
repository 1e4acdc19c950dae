// What the frame codecs' targets check alike, for either codec: a decoder fed
// in pieces, and a frame made and read back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.h"

// Feeds data to decoder in pieces of at most piece bytes until it stops
// needing more; returns the bytes it used. A finished frame takes no more
// bytes: they belong to what follows.
template <typename Decoder>
std::size_t feed_in_pieces(Decoder &decoder, const std::uint8_t *data, std::size_t size, std::size_t piece)
{
    std::size_t used = 0;
    while (used < size && decoder.state() == Decoder::State::need_more) {
        const std::size_t offered = std::min(piece, size - used);
        const std::size_t took = decoder.feed(data + used, offered);
        FUZZ_CHECK(took <= offered);
        FUZZ_CHECK(took > 0);
        used += took;
    }
    if (decoder.state() != Decoder::State::need_more && used < size)
        FUZZ_CHECK(decoder.feed(data + used, size - used) == 0);
    return used;
}

// Whatever the input, its data sent in a frame comes back whole.
template <typename Decoder, typename Encode>
void check_round_trip(Encode encode, const std::uint8_t *data, std::size_t size)
{
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(size, 300));
    const std::vector<std::uint8_t> encoded = encode(data, length);
    Decoder whole;
    FUZZ_CHECK(whole.feed(encoded.data(), encoded.size()) == encoded.size());
    FUZZ_CHECK(whole.state() == Decoder::State::complete);
    FUZZ_CHECK(whole.length() == length);
    FUZZ_CHECK(std::equal(whole.data().begin(), whole.data().end(), data) && whole.data().size() == length);
}
