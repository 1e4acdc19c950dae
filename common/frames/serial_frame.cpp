/*
 * Encodes and decodes the serial frame by reusing the USB frame for everything up to the CRC. The
 * decoder hands bytes to the inner USB decoder until that is complete, running the CRC along as
 * data arrives, then collects the CRC bytes itself and compares.
 */
#include "serial_frame.h"

namespace quenvo::serial_frame {

namespace wire = zelmic::wire;

std::vector<std::uint8_t> encode(const std::uint8_t *data, std::uint32_t length)
{
    std::vector<std::uint8_t> frame = usb_frame::encode(data, length, wire::serial_crc_size);
    // The check covers the length field and the data.
    const std::uint16_t crc = wire::crc16(frame.data() + wire::frame_length_offset, wire::frame_length_size + length);
    wire::store_le16(frame.data() + wire::frame_header_size + length, crc);
    return frame;
}

std::size_t Decoder::feed(const std::uint8_t *data, std::size_t length)
{
    std::size_t i = 0;
    if (frame_.state() == usb_frame::Decoder::State::need_more) {
        const bool had_header = frame_.has_header();
        const std::size_t data_before = data_taken();
        i = frame_.feed(data, length);
        if (!had_header && frame_.has_header()) {
            // The check covers the length field and the data.
            std::uint8_t length_field[wire::frame_length_size];
            wire::store_le32(length_field, frame_.length());
            crc_ = wire::crc16(length_field, sizeof length_field);
        }
        // The data taken this time ends the bytes used.
        const std::size_t new_data = data_taken() - data_before;
        // Skipped and header bytes stay out of the sum, while data dropped past the keep limit
        // still counts. With 3 skipped, 5 header and 4 data bytes, i is 12 and the sum starts at
        // data + 8.
        crc_ = wire::crc16(data + i - new_data, new_data, crc_);
    }
    while (frame_.state() == usb_frame::Decoder::State::complete && state_ == State::need_more && i < length) {
        crc_bytes_[crc_got_++] = data[i++];
        if (crc_got_ == sizeof crc_bytes_)
            state_ = wire::load_le16(crc_bytes_) == crc_ ? State::complete : State::bad_crc;
    }
    return i;
}

} // namespace quenvo::serial_frame
