#include "replay.h"

#include "hex.h"
#include "serial_frame.h"
#include "usb_frame.h"
#include "wire_format.h"

namespace zelmic::sim {

Replay::Replay(Recording recording, UnmatchedAnswer unmatched, bool keep_delays,
               std::function<void(const std::string &)> report)
    : recording_(std::move(recording)), unmatched_(unmatched), keep_delays_(keep_delays), report_(std::move(report))
{
    for (std::size_t i = 0; i < recording_.exchanges.size(); ++i)
        by_request_[recording_.exchanges[i].request].exchanges.push_back(i);
}

Response Replay::answer(const std::vector<std::uint8_t> &request)
{
    Response response;
    const auto found = by_request_.find(request);
    if (found == by_request_.end()) {
        if (!unmatched_.silence) {
            std::vector<std::uint8_t> status(wire::status_word_size);
            wire::store_le32(status.data(), static_cast<std::uint32_t>(unmatched_.status));
            const auto length = static_cast<std::uint32_t>(status.size());
            response.bytes = recording_.framing == Framing::usb ? quenvo::usb_frame::encode(status.data(), length)
                                                                : quenvo::serial_frame::encode(status.data(), length);
        }
        if (report_)
            report_("no recorded reply for request " + tool::format_hex(request) + ": " +
                    (unmatched_.silence ? std::string("no answer") : "status " + std::to_string(unmatched_.status)));
        return response;
    }
    Replies &replies = found->second;
    const RecordedExchange &exchange = recording_.exchanges[replies.exchanges[replies.next]];
    if (replies.next + 1 < replies.exchanges.size())
        ++replies.next;
    response.bytes = exchange.reply;
    if (keep_delays_ && exchange.after_ms)
        response.delay_ms = *exchange.after_ms;
    return response;
}

} // namespace zelmic::sim
