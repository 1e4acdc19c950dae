#include "protocol.h"

#include <algorithm>

namespace zelmic::sim::detail {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t request_ident = 0x42;
constexpr std::uint8_t request_serial_number = 0x40;
constexpr std::uint8_t request_command = 0x4F;
constexpr std::size_t command_header_size = 9;

std::uint32_t load_le(const std::uint8_t *bytes, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return value;
}

void append_le(Bytes &out, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes status(std::int32_t word)
{
    Bytes out;
    append_le(out, static_cast<std::uint32_t>(word), 4);
    return out;
}

template <std::size_t N> Bytes bytes_of(const std::array<std::uint8_t, N> &value)
{
    return Bytes(value.begin(), value.end());
}

template <std::size_t N>
std::int32_t write_fixed(std::array<std::uint8_t, N> &value, const std::uint8_t *payload, std::size_t length)
{
    if (length != N)
        return status_wrong_length;
    std::copy(payload, payload + N, value.begin());
    return status_ok;
}

Bytes command(Instrument &instrument, const Bytes &request)
{
    const auto word = static_cast<std::uint16_t>(load_le(&request[7], 2));
    const auto code = static_cast<std::uint16_t>(word & ~write_flag);
    const std::uint8_t *payload = request.data() + command_header_size;
    const std::size_t payload_length = request.size() - command_header_size;

    if (word & write_flag) {
        switch (code) {
        case cmd_box_serial:
        case cmd_box_list:
            return status(status_read_only);
        case cmd_no2_addition:
            return status(write_fixed(instrument.no2_addition, payload, payload_length));
        case cmd_o2_reference:
            return status(write_fixed(instrument.o2_reference, payload, payload_length));
        default:
            instrument.store[code].assign(payload, payload + payload_length);
            return status(status_ok);
        }
    }

    if (payload_length > 0) {
        // A method call. The result has to be something a test can predict
        // from the request alone and that changes with every payload byte.
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < payload_length; ++i)
            sum += payload[i];
        Bytes out;
        append_le(out, sum, 4);
        append_le(out, code, 4);
        return out;
    }

    switch (code) {
    case cmd_box_serial:
        return bytes_of(instrument.box_serial);
    case cmd_no2_addition:
        return bytes_of(instrument.no2_addition);
    case cmd_o2_reference:
        return bytes_of(instrument.o2_reference);
    case cmd_box_list:
        return instrument.box_list;
    default: {
        const auto found = instrument.store.find(code);
        return found == instrument.store.end() ? Bytes{} : found->second;
    }
    }
}

} // namespace

Bytes answer(Instrument &instrument, const Bytes &request, RequestForm form)
{
    if (request.size() == 1 && request[0] == request_ident) {
        Bytes out = status(status_ok);
        append_le(out, instrument.ident, 2);
        return out;
    }
    if (request.size() == 1 && request[0] == request_serial_number) {
        Bytes out = status(status_ok);
        append_le(out, instrument.serial_number, 4);
        return out;
    }
    if (request.size() < command_header_size || request[0] != request_command)
        return status(status_bad_request);

    if (form == RequestForm::identity) {
        if (load_le(&request[1], 2) != instrument.ident || load_le(&request[3], 4) != instrument.serial_number)
            return status(status_identity_mismatch);
        return command(instrument, request);
    }

    Bytes out = command(instrument, request);
    const std::uint32_t capacity = load_le(&request[3], 4);
    if (out.size() > capacity)
        out.resize(capacity);
    return out;
}

std::size_t UsbDecoder::feed(const std::uint8_t *data, std::size_t length)
{
    std::size_t i = 0;
    while (i < length && state_ != State::complete) {
        switch (state_) {
        case State::hunt:
            if (data[i++] == 0x22) {
                state_ = State::length;
                header_got_ = 0;
            }
            break;
        case State::length:
            header_[header_got_++] = data[i++];
            if (header_got_ == sizeof header_) {
                length_ = load_le(header_, sizeof header_);
                if (length_ > max_request_length) {
                    state_ = State::hunt;
                } else {
                    data_.clear();
                    data_.reserve(length_);
                    state_ = length_ == 0 ? State::complete : State::data;
                }
            }
            break;
        case State::data: {
            const std::size_t take = std::min<std::size_t>(length - i, length_ - data_.size());
            data_.insert(data_.end(), data + i, data + i + take);
            i += take;
            if (data_.size() == length_)
                state_ = State::complete;
            break;
        }
        case State::complete:
            break;
        }
    }
    return i;
}

void UsbDecoder::reset()
{
    state_ = State::hunt;
    header_got_ = 0;
    length_ = 0;
    data_.clear();
}

Bytes usb_frame(const Bytes &data)
{
    Bytes frame{0x22};
    append_le(frame, static_cast<std::uint32_t>(data.size()), 4);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

} // namespace zelmic::sim::detail
