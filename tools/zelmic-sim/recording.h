// A recorded instrument: what it answered to each request, and when. The
// proxy writes recordings; a replay reads them, or a trace file the library
// wrote.
//
// The recording format, one line each, lines beginning with '#' ignored:
//
//   # zelmic-sim recording
//   link usb                                  (or: link serial)
//   exchange at 12 after 1 request 42 reply 22 06 00 00 00 00 00 00 00 34 12
//
// "at": milliseconds from the start of the recording to the moment the
// request was whole; "after": milliseconds from then to the first byte of
// the reply, or "-" when none came. "request": the request frame's data, in
// hex; "reply": every byte the instrument sent after it, before the next
// request, framing included (stray bytes and a frame cut short too).
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "simulator.h"

namespace zelmic::sim {

struct RecordedExchange {
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
    std::uint64_t at_ms = 0;
    std::optional<std::uint32_t> after_ms;
};

struct Recording {
    Framing framing = Framing::usb;
    std::vector<RecordedExchange> exchanges;
};

extern const char recording_first_line[];

// The lines that begin a recording of framing: the first line, then the link.
std::string recording_header(Framing framing);
std::string recording_line(const RecordedExchange &exchange);

// A recording, or a trace file the library wrote (told apart by the first
// line). A recording names its framing; from a trace, the exchanges of
// trace_framing's link are taken (USB, or block-mode serial), their replies
// put back on the line as the trace shows them: bytes skipped before the
// lead byte, the frame, and a frame cut where the trace says it was. Throws
// std::runtime_error naming what is wrong.
Recording load_replay(std::istream &in, Framing trace_framing);

} // namespace zelmic::sim
