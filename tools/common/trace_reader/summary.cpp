/*
 * Folds entries into running counts and reports them as text or JSON. add is the only method that
 * changes the counters; text, json and percentile just read them, so a report can be taken at any
 * point. timed_ and durations_ms_ grow together in add, which is why a nonzero timed_ is enough to
 * show that the map has a last element.
 */
#include "summary.h"

#include <cmath>

#include "decode.h"

namespace zelmic::trace_reader {

void Summary::add(const Entry &entry)
{
    switch (entry.kind) {
    case Entry::Kind::exchange:
        break;
    case Entry::Kind::call_only:
        ++calls_without_exchange_;
        return;
    // A restart does not reset anything, so the totals run on across it.
    case Entry::Kind::timeout:
    case Entry::Kind::restart:
        return;
    case Entry::Kind::line:
        ++other_lines_;
        return;
    }
    const Exchange &exchange = entry.exchange;
    ++exchanges_;
    if (!exchange.complete)
        ++incomplete_;
    // Each exchange adds to exactly one label, whatever its request was, so the counts in
    // commands_ add up to exchanges_.
    ++commands_[request_label(decode_request(exchange))];
    // Counts bytes, not exchanges: three skipped bytes add 3. The test also keeps operator[] from
    // creating a zero entry, which would bring up the failures heading in text().
    if (exchange.skipped.count > 0)
        failures_[std::string(failure_info(Failure::byte_skipped).text)] += exchange.skipped.count;
    for (const FailureNote &note : exchange.failures)
        ++failures_[std::string(failure_info(note.kind).text)];
    if (exchange.duration_ms) {
        ++durations_ms_[*exchange.duration_ms];
        ++timed_;
    }
}

std::uint32_t Summary::percentile(double percent) const
{
    if (timed_ == 0)
        return 0;
    // With durations 4, 4, 7 and 30, p50 has rank 2 and gives 4; p90 has rank ceil(3.6) = 4 and
    // gives 30. The walk relies on the map being sorted by duration.
    const auto rank = static_cast<std::uint64_t>(std::ceil(percent / 100.0 * static_cast<double>(timed_)));
    std::uint64_t seen = 0;
    for (const auto &[duration, count] : durations_ms_) {
        seen += count;
        if (seen >= rank)
            return duration;
    }
    // Reached when the rank exceeds timed_, as with a percent above 100; the longest duration is
    // the answer then.
    return durations_ms_.rbegin()->first;
}

std::string Summary::text() const
{
    std::string out = "exchanges " + std::to_string(exchanges_) + " (" + std::to_string(incomplete_) +
                      " incomplete), calls without an exchange " + std::to_string(calls_without_exchange_) +
                      ", other lines " + std::to_string(other_lines_) + "\n";
    // A heading only over what it heads.
    if (!commands_.empty())
        out += "commands:\n";
    for (const auto &[label, count] : commands_)
        out += "  " + std::to_string(count) + "  " + label + "\n";
    if (!failures_.empty())
        out += "failures:\n";
    for (const auto &[text, count] : failures_)
        out += "  " + std::to_string(count) + "  " + text + "\n";
    if (timed_ > 0) {
        out += "duration (ms) of " + std::to_string(timed_) + " timed exchanges: p50 " +
               std::to_string(percentile(50)) + ", p90 " + std::to_string(percentile(90)) + ", p99 " +
               std::to_string(percentile(99)) + ", max " + std::to_string(durations_ms_.rbegin()->first) + "\n";
    }
    return out;
}

nlohmann::ordered_json Summary::json() const
{
    nlohmann::ordered_json object;
    object["exchanges"] = exchanges_;
    object["incomplete"] = incomplete_;
    object["calls_without_exchange"] = calls_without_exchange_;
    object["other_lines"] = other_lines_;
    // Made an object up front so that an empty set of commands gives {} and not null; failures
    // below gets the same.
    object["commands"] = nlohmann::ordered_json::object();
    for (const auto &[label, count] : commands_)
        object["commands"][label] = count;
    object["failures"] = nlohmann::ordered_json::object();
    for (const auto &[text, count] : failures_)
        object["failures"][text] = count;
    nlohmann::ordered_json durations = nlohmann::ordered_json::object();
    durations["timed"] = timed_;
    // With nothing timed the percentile keys are left out, and "timed" stands alone with 0.
    if (timed_ > 0) {
        durations["p50"] = percentile(50);
        durations["p90"] = percentile(90);
        durations["p99"] = percentile(99);
        durations["max"] = durations_ms_.rbegin()->first;
    }
    object["duration_ms"] = durations;
    return object;
}

} // namespace zelmic::trace_reader
