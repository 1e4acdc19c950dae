// USB frame link. Frame, both directions: 0x22, the data length as 4 bytes
// little-endian, the data. Every read asks for the whole count in one
// transport call: a short count is a failure at once, and the only waiting is
// the transport's own time-out.
#include <algorithm>

#include "frame/buffer.h"
#include "frame/byte_order.h"
#include "link/link.h"
#include "platform/platform.h"
#include "trace/trace.h"
#include "transport/usb.h"

namespace zelmic::link {

namespace {

constexpr std::uint8_t lead_byte = 0x22;
constexpr std::uint32_t header_size = 5;

// Outcome of one whole-count read.
enum class Read { ok, error, short_count };

// Read exactly wanted bytes. On a short count, trace failure with the bytes
// that did arrive; a transport that claims more than it was asked for is
// never believed beyond the buffer.
Read read_exactly(std::uint32_t handle, std::uint8_t *buffer, std::uint32_t wanted, std::uint32_t &count)
{
    count = 0;
    if (transport::usb::read(handle, buffer, wanted, &count) != 0)
        return Read::error;
    return count == wanted ? Read::ok : Read::short_count;
}

void trace_arrived(const char *line, const std::uint8_t *buffer, std::uint32_t count, std::uint32_t wanted)
{
    trace::log(line, buffer, std::min(count, wanted));
}

// Skip everything up to the reply's lead byte. There is no limit on the
// bytes skipped; only a read error or a time-out ends the hunt otherwise.
std::int32_t hunt_lead_byte(std::uint32_t handle)
{
    for (;;) {
        std::uint8_t byte = 0;
        std::uint32_t count = 0;
        switch (read_exactly(handle, &byte, 1, count)) {
        case Read::error:
            trace::log("+++ error reading header identifier 0x22");
            return ZELMICSPI_ERR_READ;
        case Read::short_count:
            trace::log("+++ read frame header identifier 0x22 failed (timeout)");
            return ZELMICSPI_ERR_READ;
        case Read::ok:
            break;
        }
        if (byte == lead_byte)
            return ZELMICSPI_OK;
        trace::log("+++ read frame header failed (first byte not equal 0x22, got from device:)", &byte, 1);
    }
}

// Read and discard the reply bytes that do not fit the caller's buffer.
std::int32_t drain_surplus(std::uint32_t handle, std::uint32_t surplus)
{
    Buffer scratch = Buffer::uninitialised(surplus);
    std::uint32_t count = 0;
    switch (read_exactly(handle, scratch.data(), surplus, count)) {
    case Read::error:
        trace::log("+++ read dummy data failed");
        return ZELMICSPI_ERR_READ;
    case Read::short_count:
        trace_arrived("+++ read dummy data failed (invalid length)", scratch.data(), count, surplus);
        return ZELMICSPI_ERR_READ;
    case Read::ok:
        break;
    }
    trace::log("+++ Reading additional data (not returned in buffer)");
    trace::log("<<<", scratch.data(), surplus);
    return ZELMICSPI_OK;
}

} // namespace

std::int32_t usb_exchange(std::uint32_t handle, const std::uint8_t *request, std::uint32_t requestLength,
                          std::uint8_t *reply, std::uint32_t replyCapacity, std::uint32_t *received)
{
    const std::uint32_t start = platform::tick_count_ms();

    std::uint8_t header[header_size] = {lead_byte};
    store_le32(header + 1, requestLength);
    if (transport::usb::write(handle, header, header_size) != 0) {
        trace::log("+++ write frame header failed");
        transport::usb::purge(handle);
        return ZELMICSPI_ERR_WRITE;
    }
    trace::log(">>>", request, requestLength);
    // The data write is made even for an empty request: the instrument
    // expects the two writes of a frame.
    if (transport::usb::write(handle, request, requestLength) != 0) {
        trace::log("+++ write frame data failed");
        return ZELMICSPI_ERR_WRITE;
    }
    trace::message(">>> write OK, DeviceID = %u", handle);

    if (std::int32_t result = hunt_lead_byte(handle); result != ZELMICSPI_OK)
        return result;

    std::uint8_t length_bytes[4] = {};
    std::uint32_t count = 0;
    switch (read_exactly(handle, length_bytes, 4, count)) {
    case Read::error:
        trace::log("+++ error reading header data length");
        return ZELMICSPI_ERR_READ;
    case Read::short_count:
        trace_arrived("+++ read frame header data length failed (less than 4 bytes)", length_bytes, count, 4);
        return ZELMICSPI_ERR_READ;
    case Read::ok:
        break;
    }
    trace::log(">>> read header OK, data length:", length_bytes, 4);

    std::uint32_t length = load_le32(length_bytes);
    std::uint32_t surplus = 0;
    if (length > replyCapacity) {
        trace::message("DataLength %u, maxBytesRead %u", length, replyCapacity);
        trace::log("+++ read frame data information: buffer size too small ");
        surplus = length - replyCapacity;
        length = replyCapacity;
    }

    if (length > 0) {
        switch (read_exactly(handle, reply, length, count)) {
        case Read::error:
            trace::log("+++ read frame data failed");
            return ZELMICSPI_ERR_READ;
        case Read::short_count:
            trace_arrived("+++ read frame data failed (invalid length)", reply, count, length);
            return ZELMICSPI_ERR_READ;
        case Read::ok:
            break;
        }
    } else {
        trace::log("+++ Data length zero");
    }
    *received = length;
    trace::log("<<<", reply, length);

    if (surplus > 0) {
        if (std::int32_t result = drain_surplus(handle, surplus); result != ZELMICSPI_OK)
            return result;
    }

    trace::message("TTT %u Ticks", platform::tick_count_ms() - start);
    return ZELMICSPI_OK;
}

} // namespace zelmic::link
