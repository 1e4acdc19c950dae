#include "serial_frame.h"

#include <algorithm>

namespace quenvo::serial_frame {

std::uint16_t crc16(const std::uint8_t *data, std::size_t length, std::uint16_t crc) noexcept
{
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::vector<std::uint8_t> encode(const std::uint8_t *data, std::uint32_t length)
{
    std::vector<std::uint8_t> frame;
    frame.reserve(header_size + length + crc_size);
    frame.push_back(lead_byte);
    for (int shift = 0; shift < 32; shift += 8)
        frame.push_back(static_cast<std::uint8_t>(length >> shift));
    if (length > 0)
        frame.insert(frame.end(), data, data + length);
    const std::uint16_t crc = crc16(frame.data() + 1, frame.size() - 1);
    frame.push_back(static_cast<std::uint8_t>(crc));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

std::size_t Decoder::feed(const std::uint8_t *data, std::size_t length)
{
    std::size_t i = 0;
    while (i < length && state_ == State::need_more) {
        if (!have_lead_) {
            if (data[i++] == lead_byte)
                have_lead_ = true;
            else
                ++skipped_;
            continue;
        }
        if (header_got_ < sizeof header_) {
            header_[header_got_++] = data[i++];
            if (header_got_ == sizeof header_) {
                crc_ = crc16(header_, sizeof header_);
                length_ = static_cast<std::uint32_t>(header_[0]) | static_cast<std::uint32_t>(header_[1]) << 8 |
                          static_cast<std::uint32_t>(header_[2]) << 16 |
                          static_cast<std::uint32_t>(header_[3]) << 24;
                data_.reserve(std::min<std::size_t>(std::min<std::size_t>(length_, keep_), 1u << 16));
            }
            continue;
        }
        if (data_got_ < length_) {
            const std::size_t take = std::min<std::size_t>(length - i, length_ - data_got_);
            crc_ = crc16(data + i, take, crc_);
            const std::size_t room = data_.size() < keep_ ? keep_ - data_.size() : 0;
            data_.insert(data_.end(), data + i, data + i + std::min(take, room));
            data_got_ += static_cast<std::uint32_t>(take);
            i += take;
            continue;
        }
        crc_bytes_[crc_got_++] = data[i++];
        if (crc_got_ == crc_size) {
            const auto received = static_cast<std::uint16_t>(crc_bytes_[0] | crc_bytes_[1] << 8);
            state_ = received == crc_ ? State::complete : State::bad_crc;
        }
    }
    return i;
}

} // namespace quenvo::serial_frame
