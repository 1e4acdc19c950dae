// --summary: counts per command, failures per kind and the spread of the
// USB exchanges' durations, gathered in memory that does not grow with the
// trace (one count per distinct command, failure and duration).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "exchange.h"

namespace zelmic::trace_reader {

class Summary {
public:
    void add(const Entry &entry);

    std::string text() const;
    nlohmann::ordered_json json() const;

    // The smallest duration that at least percent of the timed exchanges do
    // not exceed (nearest rank); 0 when none was timed.
    std::uint32_t percentile(double percent) const;

private:
    std::uint64_t exchanges_ = 0, incomplete_ = 0, calls_without_exchange_ = 0, other_lines_ = 0;
    std::map<std::string, std::uint64_t> commands_;
    std::map<std::string, std::uint64_t> failures_;
    std::map<std::uint32_t, std::uint64_t> durations_ms_;
    std::uint64_t timed_ = 0;
};

} // namespace zelmic::trace_reader
