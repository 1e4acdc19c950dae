// The simulator's request side: its USB request reader on arbitrary line
// bytes, and every request it completes answered by a fresh instrument in
// both request forms.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.h"
#include "protocol.h"
#include "request_reader.h"
#include "usb_frame.h"
#include "wire_format.h"

namespace sim = zelmic::sim;
namespace wire = zelmic::wire;

namespace {

void answer_both_forms(const std::vector<std::uint8_t> &request)
{
    sim::Instrument identity_instrument;
    const std::vector<std::uint8_t> reply =
        sim::detail::answer(identity_instrument, request, sim::detail::RequestForm::identity);
    // A write stores at most the request's payload.
    for (const auto &entry : identity_instrument.store)
        FUZZ_CHECK(entry.second.size() <= request.size());
    FUZZ_CHECK(reply.size() <= std::max<std::size_t>(request.size(), 16));

    sim::Instrument capacity_instrument;
    const std::vector<std::uint8_t> cut =
        sim::detail::answer(capacity_instrument, request, sim::detail::RequestForm::capacity);
    // In this form a command request names the reply's capacity.
    if (request.size() >= wire::command_header_size && request[0] == wire::command_lead_byte)
        FUZZ_CHECK(cut.size() <= wire::load_le32(&request[wire::rewrite_capacity_offset]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The input as one request, whatever framing would have carried it.
    answer_both_forms(std::vector<std::uint8_t>(data, data + size));

    // The input as line bytes, in pieces the first byte sizes.
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] == 0 ? size : data[0];
    sim::detail::RequestReader reader(sim::Framing::usb);
    std::size_t used = 1;
    while (used < size) {
        const std::size_t offered = std::min(piece, size - used);
        bool complete = false;
        std::vector<std::uint8_t> request;
        const std::size_t took = reader.feed(data + used, offered, complete, request);
        FUZZ_CHECK(took <= offered);
        used += took;
        if (complete) {
            FUZZ_CHECK(request.size() <= sim::max_request_length);
            // What it read, sent again in a frame, reads back the same.
            const std::vector<std::uint8_t> frame =
                quenvo::usb_frame::encode(request.data(), static_cast<std::uint32_t>(request.size()));
            quenvo::usb_frame::Decoder again;
            FUZZ_CHECK(again.feed(frame.data(), frame.size()) == frame.size());
            FUZZ_CHECK(again.state() == quenvo::usb_frame::Decoder::State::complete && again.data() == request);
            answer_both_forms(request);
        } else {
            FUZZ_CHECK(took == offered);
        }
    }
    return 0;
}
