/*
 * Exercises the frame codec and its CRC in memory, with no device: encode builds a frame, the test
 * cuts or damages it, and a Decoder takes the pieces. The expected bytes pin the layout: lead byte
 * 0x22, four length bytes, the data, two CRC bytes. A Decoder carries its state from one feed to
 * the next and takes nothing after a complete frame, so each case starts with a new one.
 */
#include "serial_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zelmic::wire::crc16;
using quenvo::serial_frame::Decoder;
using quenvo::serial_frame::encode;
using Bytes = std::vector<std::uint8_t>;

Bytes frame_of(const Bytes &data) { return encode(data.data(), static_cast<std::uint32_t>(data.size())); }

TEST(SerialFrame, CrcMatchesTheCatalogueCheckValue)
{
    const std::string check = "123456789";
    EXPECT_EQ(crc16(reinterpret_cast<const std::uint8_t *>(check.data()), check.size()), 0x29B1);
    // Continuing from a partial CRC is how the decoder checks data that
    // arrives in pieces.
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(check.data());
    EXPECT_EQ(crc16(bytes + 4, 5, crc16(bytes, 4)), 0x29B1);
}

TEST(SerialFrame, EncodesLeadLengthDataAndCrcLittleEndian)
{
    EXPECT_EQ(frame_of({0x42}), (Bytes{0x22, 0x01, 0x00, 0x00, 0x00, 0x42, 0xDB, 0xD3}));
    // With no data the CRC still covers the length: 0x84C0 is the CRC of four zero bytes, sent low
    // byte first.
    EXPECT_EQ(frame_of({}), (Bytes{0x22, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x84}));
    // 0x010203 is 66051 bytes, a length whose four bytes all differ, so a wrong byte order shows.
    const Bytes big(0x010203, 0x5A);
    const Bytes frame = frame_of(big);
    ASSERT_EQ(frame.size(), 5 + big.size() + 2);
    EXPECT_EQ(Bytes(frame.begin() + 1, frame.begin() + 5), (Bytes{0x03, 0x02, 0x01, 0x00}));
}

TEST(SerialFrame, DecodesAFrameSplitAtEveryPoint)
{
    // The data contains 0x22, the lead value, which must not start a new frame once inside one.
    const Bytes data = {'r', 'e', 'p', 'l', 'y', 0x22, 0x00};
    const Bytes frame = frame_of(data);
    // Both ends count: split 0 begins with an empty feed, and the full size makes the second feed
    // an empty one on a complete decoder.
    for (std::size_t split = 0; split <= frame.size(); ++split) {
        SCOPED_TRACE("split at " + std::to_string(split));
        Decoder decoder;
        EXPECT_EQ(decoder.feed(frame.data(), split), split);
        EXPECT_EQ(decoder.state(), split == frame.size() ? Decoder::State::complete : Decoder::State::need_more);
        EXPECT_EQ(decoder.feed(frame.data() + split, frame.size() - split), frame.size() - split);
        EXPECT_EQ(decoder.state(), Decoder::State::complete);
        EXPECT_EQ(decoder.data(), data);
    }
    // One byte per feed, as from a slow line.
    Decoder decoder;
    for (std::uint8_t byte : frame)
        decoder.feed(&byte, 1);
    EXPECT_EQ(decoder.state(), Decoder::State::complete);
    EXPECT_EQ(decoder.data(), data);
}

TEST(SerialFrame, SkipsBytesBeforeTheLeadAndStopsAtTheFrameEnd)
{
    const Bytes data = {1, 2, 3};
    const Bytes stream = [&] {
        Bytes s = {0x00, 0xFF, 0x21};
        const Bytes frame = frame_of(data);
        s.insert(s.end(), frame.begin(), frame.end());
        s.insert(s.end(), {0x22, 0x09}); // the start of whatever follows
        return s;
    }();
    Decoder decoder;
    // The stream has 15 bytes: 3 stray, 10 of frame (5 + 3 + 2) and 2 of what follows. The return
    // value of 13 tells the caller where the next frame may begin.
    EXPECT_EQ(decoder.feed(stream.data(), stream.size()), stream.size() - 2);
    EXPECT_EQ(decoder.state(), Decoder::State::complete);
    EXPECT_EQ(decoder.skipped(), 3u);
    EXPECT_EQ(decoder.data(), data);
    // A finished decoder takes nothing more.
    EXPECT_EQ(decoder.feed(stream.data(), stream.size()), 0u);
}

TEST(SerialFrame, KeepsOnlyTheFirstBytesButChecksTheWholeFrame)
{
    Bytes data(40);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const Bytes frame = frame_of(data);

    struct Case {
        std::size_t keep;
        std::size_t kept;
    };
    // With keep 32 the first feed already carries 35 data bytes, 3 past the limit, and the second
    // brings the last 5. length() still reports the 40 that were sent.
    for (const Case c : {Case{0, 0}, Case{32, 32}, Case{40, 40}, Case{41, 40}}) {
        SCOPED_TRACE("keep " + std::to_string(c.keep));
        Decoder decoder(c.keep);
        // Split inside the cut-off part: the kept prefix must not grow.
        decoder.feed(frame.data(), 5 + 35);
        decoder.feed(frame.data() + 40, frame.size() - 40);
        EXPECT_EQ(decoder.state(), Decoder::State::complete);
        EXPECT_EQ(decoder.length(), 40u);
        EXPECT_EQ(decoder.data(), Bytes(data.begin(), data.begin() + static_cast<long>(c.kept)));
    }

    // The CRC covers the part that was not kept, too.
    Bytes corrupt = frame;
    corrupt[5 + 39] ^= 0x01;
    Decoder decoder(4);
    decoder.feed(corrupt.data(), corrupt.size());
    EXPECT_EQ(decoder.state(), Decoder::State::bad_crc);
}

TEST(SerialFrame, RejectsADamagedFrame)
{
    const Bytes frame = frame_of({'o', 'k'});
    // Damage in the length, the data and either CRC byte.
    for (std::size_t at : {std::size_t{1}, std::size_t{5}, frame.size() - 2, frame.size() - 1}) {
        SCOPED_TRACE("damaged byte " + std::to_string(at));
        Bytes damaged = frame;
        // In the length byte this turns 2 into 6, so the decoder wants 13 bytes. The 9-byte frame
        // padded to 17 lets it reach the CRC check instead of waiting in need_more.
        damaged[at] ^= 0x04;
        damaged.resize(damaged.size() + 8, 0); // in case the length grew
        Decoder decoder;
        decoder.feed(damaged.data(), damaged.size());
        EXPECT_NE(decoder.state(), Decoder::State::complete);
    }
}

} // namespace
