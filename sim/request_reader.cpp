#include "request_reader.h"

namespace zelmic::sim::detail {

namespace {

// A request announcing more than the simulator would hold is taken for line
// noise (see simulator.h): the decoder refuses its header.
quenvo::usb_frame::Decoder usb_decoder()
{
    return quenvo::usb_frame::Decoder(SIZE_MAX, max_request_length);
}

} // namespace

RequestReader::RequestReader(Framing framing) : framing_(framing), usb_(usb_decoder()) {}

std::size_t RequestReader::feed(const std::uint8_t *data, std::size_t length, bool &complete,
                                std::vector<std::uint8_t> &frame)
{
    complete = false;
    if (framing_ == Framing::usb) {
        std::size_t used = usb_.feed(data, length);
        // A refused header is dropped and the hunt goes on with the byte
        // after it, in the same bytes.
        while (usb_.state() == quenvo::usb_frame::Decoder::State::refused) {
            usb_ = usb_decoder();
            used += usb_.feed(data + used, length - used);
        }
        if (usb_.state() == quenvo::usb_frame::Decoder::State::complete) {
            frame = usb_.data();
            complete = true;
            usb_ = usb_decoder();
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
    usb_ = usb_decoder();
    serial_ = quenvo::serial_frame::Decoder();
}

} // namespace zelmic::sim::detail
