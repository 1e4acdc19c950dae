#include "request_reader.h"

namespace zelmic::sim::detail {

std::size_t RequestReader::feed(const std::uint8_t *data, std::size_t length, bool &complete,
                                std::vector<std::uint8_t> &frame)
{
    complete = false;
    if (framing_ == Framing::usb) {
        const std::size_t used = usb_.feed(data, length);
        if (usb_.complete()) {
            frame = usb_.data();
            complete = true;
            usb_.reset();
        }
        return used;
    }
    const std::size_t used = serial_.feed(data, length);
    const auto state = serial_.state();
    if (state != quenvo::serial_frame::Decoder::State::need_more) {
        if (state == quenvo::serial_frame::Decoder::State::complete) {
            frame = serial_.data();
            complete = true;
        }
        serial_ = quenvo::serial_frame::Decoder();
    }
    return used;
}

void RequestReader::reset()
{
    usb_.reset();
    serial_ = quenvo::serial_frame::Decoder();
}

} // namespace zelmic::sim::detail
