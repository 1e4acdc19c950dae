#include "usb_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quenvo::usb_frame::Decoder;
using quenvo::usb_frame::encode;
using Bytes = std::vector<std::uint8_t>;

Bytes frame_of(const Bytes &data) { return encode(data.data(), static_cast<std::uint32_t>(data.size())); }

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(UsbFrame, EncodesLeadLengthLittleEndianAndData)
{
    EXPECT_EQ(frame_of({0x42}), (Bytes{0x22, 0x01, 0x00, 0x00, 0x00, 0x42}));
    EXPECT_EQ(frame_of({}), (Bytes{0x22, 0x00, 0x00, 0x00, 0x00}));
    const Bytes big(0x010203, 0x5A);
    const Bytes frame = frame_of(big);
    ASSERT_EQ(frame.size(), 5 + big.size());
    EXPECT_EQ(Bytes(frame.begin() + 1, frame.begin() + 5), (Bytes{0x03, 0x02, 0x01, 0x00}));
}

// One stream fed whole: what the decoder used, kept and skipped.
struct StreamCase {
    const char *name;
    Bytes stream;
    std::size_t keep;
    std::size_t used;
    Bytes kept;
    std::uint32_t length;
    std::uint32_t dropped;
    std::size_t skipped;
};

TEST(UsbFrame, DecodesAStreamWhole)
{
    const Bytes forty = [] {
        Bytes b(40);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(i);
        return b;
    }();
    const StreamCase cases[] = {
        {"plain", frame_of({1, 2, 3}), SIZE_MAX, 8, {1, 2, 3}, 3, 0, 0},
        {"data holding the lead byte", frame_of({0x22, 0x22}), SIZE_MAX, 7, {0x22, 0x22}, 2, 0, 0},
        {"stray bytes first", Bytes{0x00, 0xFF, 0x21} + frame_of({7}), SIZE_MAX, 9, {7}, 1, 0, 3},
        {"empty data", frame_of({}), SIZE_MAX, 5, {}, 0, 0, 0},
        {"over the capacity", frame_of(forty), 32, 45, Bytes(forty.begin(), forty.begin() + 32), 40, 8, 0},
        {"no capacity at all", frame_of(forty), 0, 45, {}, 40, 40, 0},
        // Stops at the frame's end: the rest is the next frame's.
        {"next frame's first bytes after", frame_of({9}) + Bytes{0x22, 0x04}, SIZE_MAX, 6, {9}, 1, 0, 0},
        {"after an empty one", frame_of({}) + frame_of({1}), SIZE_MAX, 5, {}, 0, 0, 0},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder(c.keep);
        EXPECT_EQ(decoder.feed(c.stream.data(), c.stream.size()), c.used);
        EXPECT_EQ(decoder.state(), Decoder::State::complete);
        EXPECT_EQ(decoder.data(), c.kept);
        EXPECT_EQ(decoder.length(), c.length);
        EXPECT_EQ(decoder.dropped(), c.dropped);
        EXPECT_EQ(decoder.skipped(), c.skipped);
        // A finished decoder takes nothing more.
        EXPECT_EQ(decoder.feed(c.stream.data(), c.stream.size()), 0u);
    }
}

TEST(UsbFrame, DecodesAFrameSplitAtEveryPoint)
{
    const Bytes data = {'r', 'e', 'p', 'l', 'y', 0x22, 0x00};
    const Bytes stream = Bytes{0x7F} + frame_of(data);
    for (const std::size_t keep : {SIZE_MAX, std::size_t{4}}) {
        const Bytes kept(data.begin(), data.begin() + static_cast<long>(std::min(keep, data.size())));
        for (std::size_t split = 0; split <= stream.size(); ++split) {
            SCOPED_TRACE("keep " + std::to_string(keep) + ", split at " + std::to_string(split));
            Decoder decoder(keep);
            EXPECT_EQ(decoder.feed(stream.data(), split), split);
            EXPECT_EQ(decoder.has_header(), split >= 6);
            EXPECT_EQ(decoder.state(), split == stream.size() ? Decoder::State::complete : Decoder::State::need_more);
            EXPECT_EQ(decoder.feed(stream.data() + split, stream.size() - split), stream.size() - split);
            EXPECT_EQ(decoder.state(), Decoder::State::complete);
            EXPECT_EQ(decoder.data(), kept);
            EXPECT_EQ(decoder.skipped(), 1u);
        }
    }
    // One byte per feed, as from a slow line.
    Decoder decoder;
    for (std::uint8_t byte : stream)
        decoder.feed(&byte, 1);
    EXPECT_EQ(decoder.state(), Decoder::State::complete);
    EXPECT_EQ(decoder.data(), data);
}

TEST(UsbFrame, RefusesALengthOverTheLongestRightAfterTheHeader)
{
    Bytes stream = frame_of(Bytes(9, 0x11));
    const std::size_t header = stream.size() - 9;
    Decoder refusing(SIZE_MAX, 8);
    EXPECT_EQ(refusing.feed(stream.data(), stream.size()), header) << "the data is left for the next hunt";
    EXPECT_EQ(refusing.state(), Decoder::State::refused);
    EXPECT_EQ(refusing.length(), 9u);
    EXPECT_TRUE(refusing.data().empty());

    Decoder at_the_limit(SIZE_MAX, 9);
    EXPECT_EQ(at_the_limit.feed(stream.data(), stream.size()), stream.size());
    EXPECT_EQ(at_the_limit.state(), Decoder::State::complete);
}

} // namespace
