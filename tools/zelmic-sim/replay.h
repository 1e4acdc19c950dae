// Answers as a recorded instrument did: each request gets the reply
// recorded for the same request bytes (identity fields and all), in recorded
// order where a request repeats; once a request's replies are used up, its
// last reply is given again. A request the recording does not hold gets the
// unmatched answer, and is reported.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "recording.h"
#include "simulator.h"

namespace zelmic::sim {

struct UnmatchedAnswer {
    bool silence = true;     // answer nothing: the application's read times out
    std::int32_t status = 0; // otherwise: a reply holding this status word
};

class Replay {
public:
    // report gets one line per request the recording does not hold.
    Replay(Recording recording, UnmatchedAnswer unmatched, bool keep_delays,
           std::function<void(const std::string &)> report);

    Response answer(const std::vector<std::uint8_t> &request);

private:
    struct Replies {
        std::vector<std::size_t> exchanges; // into recording_, in recorded order
        std::size_t next = 0;
    };
    Recording recording_;
    UnmatchedAnswer unmatched_;
    bool keep_delays_;
    std::function<void(const std::string &)> report_;
    std::map<std::vector<std::uint8_t>, Replies> by_request_;
};

} // namespace zelmic::sim
