/*
 * Encodes the USB frame and decodes it from chunks of any size. The decoder hunts for the lead
 * byte, gathers the length field, then takes data until the announced length is reached, keeping
 * its place in members between calls.
 */
#include "usb_frame.h"

#include <algorithm>

namespace quenvo::usb_frame {

namespace wire = zelmic::wire;

std::vector<std::uint8_t> encode(const std::uint8_t *data, std::uint32_t length, std::size_t trailer)
{
    std::vector<std::uint8_t> frame(wire::frame_header_size + length + trailer);
    frame[0] = wire::frame_lead_byte;
    wire::store_le32(frame.data() + wire::frame_length_offset, length);
    if (length > 0)
        std::copy(data, data + length, frame.begin() + wire::frame_header_size);
    return frame;
}

std::size_t Decoder::feed(const std::uint8_t *data, std::size_t length)
{
    std::size_t i = 0;
    while (i < length && state_ == State::need_more) {
        if (!have_lead_) {
            if (data[i++] == wire::frame_lead_byte)
                have_lead_ = true;
            else
                ++skipped_;
            continue;
        }
        if (header_got_ < sizeof header_) {
            header_[header_got_++] = data[i++];
            if (header_got_ == sizeof header_) {
                length_ = wire::load_le32(header_);
                // A zero length must complete here, as no data byte follows to do it. The reserve
                // stops at 65536 bytes, so a large announced length alone claims no more than
                // that.
                if (length_ > longest_)
                    state_ = State::refused;
                else if (length_ == 0)
                    state_ = State::complete;
                else
                    data_.reserve(std::min<std::size_t>(std::min<std::size_t>(length_, keep_), 1u << 16));
            }
            continue;
        }
        const std::size_t take = std::min<std::size_t>(length - i, length_ - data_got_);
        // With keep 4 and length 10, a chunk of 6 stores 4 bytes but counts 6; the last 4 find no
        // room and are only counted, which still completes the frame.
        const std::size_t room = data_.size() < keep_ ? keep_ - data_.size() : 0;
        data_.insert(data_.end(), data + i, data + i + std::min(take, room));
        data_got_ += static_cast<std::uint32_t>(take);
        i += take;
        if (data_got_ == length_)
            state_ = State::complete;
    }
    return i;
}

} // namespace quenvo::usb_frame
