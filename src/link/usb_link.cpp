// USB frame link: the request and the reply each in a frame of
// wire_format.h. Every read asks for the whole count in one transport call:
// a short count is a failure at once, and the only waiting is the
// transport's own time-out.
#include <algorithm>

#include "process/buffer.h"
#include "link/link.h"
#include "platform/platform.h"
#include "trace/trace.h"
#include "trace_texts.h"
#include "transport/usb.h"
#include "wire_format.h"

namespace zelmic::link {

namespace {

// The texts a failed whole-count read traces: one for a read error, one for
// a short count. The short-count text is followed by the bytes that did
// arrive, unless the caller asks for it alone.
struct ReadFailure {
    const char *error;
    const char *short_count;
    bool trace_arrived = true;
};

// Read exactly wanted bytes into buffer in one transport call. On a failure,
// trace its text and return ZELMICSPI_ERR_READ. A transport that claims more
// than it was asked for is never believed beyond the buffer.
std::int32_t read_exactly(std::uint32_t handle, std::uint8_t *buffer, std::uint32_t wanted,
                          const ReadFailure &failure)
{
    std::uint32_t count = 0;
    if (transport::usb::read(handle, buffer, wanted, &count) != 0) {
        trace::log(failure.error);
        return ZELMICSPI_ERR_READ;
    }
    if (count != wanted) {
        trace::log(failure.short_count, buffer, failure.trace_arrived ? std::min(count, wanted) : 0);
        return ZELMICSPI_ERR_READ;
    }
    return ZELMICSPI_OK;
}

// Skip everything up to the reply's lead byte. There is no limit on the
// bytes skipped; only a read error or a time-out ends the hunt otherwise.
std::int32_t hunt_lead_byte(std::uint32_t handle)
{
    static constexpr ReadFailure failure = {trace_text::lead_read_error, trace_text::lead_timeout, false};
    for (;;) {
        std::uint8_t byte = 0;
        if (std::int32_t result = read_exactly(handle, &byte, 1, failure); result != ZELMICSPI_OK)
            return result;
        if (byte == wire::frame_lead_byte)
            return ZELMICSPI_OK;
        trace::log(trace_text::lead_byte_skipped, &byte, 1);
    }
}

// Read and discard the reply bytes that do not fit the caller's buffer.
std::int32_t drain_surplus(std::uint32_t handle, std::uint32_t surplus)
{
    // Cleared, as every working area is: a transport that claims more than it
    // delivered must not show the heap's leftovers in the trace.
    Buffer scratch = Buffer::zeroed(surplus);
    if (std::int32_t result = read_exactly(handle, scratch.data(), surplus,
                                           {trace_text::surplus_read_error, trace_text::surplus_short});
        result != ZELMICSPI_OK)
        return result;
    trace::log(trace_text::surplus_discarded);
    trace::log(trace_text::usb_reply, scratch.data(), surplus);
    return ZELMICSPI_OK;
}

} // namespace

std::int32_t usb_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                          std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received)
{
    const std::uint32_t start = platform::tick_count_ms();

    std::uint8_t header[wire::frame_header_size] = {wire::frame_lead_byte};
    wire::store_le32(header + wire::frame_length_offset, requestLength);
    if (transport::usb::write(handle, header, wire::frame_header_size) != 0) {
        trace::log(trace_text::write_header_failed);
        transport::usb::purge(handle);
        return ZELMICSPI_ERR_WRITE;
    }
    trace::log(trace_text::usb_request, request, requestLength);
    // The data write is made even for an empty request: the instrument
    // expects the two writes of a frame.
    if (transport::usb::write(handle, request, requestLength) != 0) {
        trace::log(trace_text::write_data_failed);
        return ZELMICSPI_ERR_WRITE;
    }
    trace::message(trace_text::request_written, handle);

    if (std::int32_t result = hunt_lead_byte(handle); result != ZELMICSPI_OK)
        return result;

    // The lead byte is in; the rest of the header is the length field.
    std::uint8_t length_bytes[wire::frame_length_size] = {};
    if (std::int32_t result = read_exactly(handle, length_bytes, wire::frame_length_size,
                                           {trace_text::length_read_error, trace_text::length_short});
        result != ZELMICSPI_OK)
        return result;
    trace::log(trace_text::usb_header_read, length_bytes, wire::frame_length_size);

    std::uint32_t length = wire::load_le32(length_bytes);
    std::uint32_t surplus = 0;
    if (length > replyCapacity) {
        trace::message(trace_text::data_length, length, replyCapacity);
        trace::log(trace_text::buffer_too_small);
        surplus = length - replyCapacity;
        length = replyCapacity;
    }

    if (length > 0) {
        if (std::int32_t result = read_exactly(handle, reply, length,
                                               {trace_text::data_read_error, trace_text::data_short});
            result != ZELMICSPI_OK)
            return result;
    } else {
        trace::log(trace_text::data_length_zero);
    }
    *received = length;
    trace::log(trace_text::usb_reply, reply, length);

    if (surplus > 0) {
        if (std::int32_t result = drain_surplus(handle, surplus); result != ZELMICSPI_OK)
            return result;
    }

    trace::message(trace_text::duration, platform::tick_count_ms() - start);
    return ZELMICSPI_OK;
}

} // namespace zelmic::link
