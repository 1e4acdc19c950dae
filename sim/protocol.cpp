#include "protocol.h"

#include <algorithm>

#include "wire_format.h"

namespace zelmic::sim::detail {
namespace {

using Bytes = std::vector<std::uint8_t>;

void append_le16(Bytes &out, std::uint16_t value)
{
    out.resize(out.size() + 2);
    wire::store_le16(out.data() + out.size() - 2, value);
}

void append_le32(Bytes &out, std::uint32_t value)
{
    out.resize(out.size() + 4);
    wire::store_le32(out.data() + out.size() - 4, value);
}

Bytes status(std::int32_t word)
{
    Bytes out;
    append_le32(out, static_cast<std::uint32_t>(word));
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
    const std::uint16_t word = wire::load_le16(request.data() + wire::command_word_offset);
    const auto code = static_cast<std::uint16_t>(word & ~wire::command_write_flag);
    const std::uint8_t *payload = request.data() + wire::command_payload_offset;
    const std::size_t payload_length = request.size() - wire::command_payload_offset;

    if (word & wire::command_write_flag) {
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
        append_le32(out, sum);
        append_le32(out, code);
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
    if (request.size() == 1 && request[0] == wire::ident_request) {
        Bytes out = status(status_ok);
        append_le16(out, instrument.ident);
        return out;
    }
    if (request.size() == 1 && request[0] == wire::serial_number_request) {
        Bytes out = status(status_ok);
        append_le32(out, instrument.serial_number);
        return out;
    }
    if (request.size() < wire::command_header_size || request[0] != wire::command_lead_byte)
        return status(status_bad_request);

    const std::uint8_t *bytes = request.data();
    if (form == RequestForm::identity) {
        if (wire::load_le16(bytes + wire::command_ident_offset) != instrument.ident ||
            wire::load_le32(bytes + wire::command_serial_number_offset) != instrument.serial_number)
            return status(status_identity_mismatch);
        return command(instrument, request);
    }

    Bytes out = command(instrument, request);
    const std::uint32_t capacity = wire::load_le32(bytes + wire::rewrite_capacity_offset);
    if (out.size() > capacity)
        out.resize(capacity);
    return out;
}

} // namespace zelmic::sim::detail
