// Reading a trace in a test: its entries, and which lines they account for.
#pragma once

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "trace_reader/reader.h"

namespace readertest {

using zelmic::trace_reader::Entry;

inline std::vector<Entry> read_text(const std::string &text)
{
    std::vector<Entry> entries;
    std::istringstream in(text);
    zelmic::trace_reader::read_stream(in, [&](const Entry &entry) { entries.push_back(entry); });
    return entries;
}

inline std::vector<Entry> of_kind(const std::vector<Entry> &entries, Entry::Kind kind)
{
    std::vector<Entry> out;
    for (const Entry &entry : entries) {
        if (entry.kind == kind)
            out.push_back(entry);
    }
    return out;
}

// Line numbers no entry stands for: an exchange covers its first to last
// line and its call's line, every other entry its own line.
inline std::vector<std::uint64_t> lines_missing(const std::vector<Entry> &entries, std::uint64_t line_count)
{
    std::set<std::uint64_t> seen;
    for (const Entry &entry : entries) {
        if (entry.kind == Entry::Kind::exchange) {
            for (std::uint64_t n = entry.exchange.first_line; n <= entry.exchange.last_line; ++n)
                seen.insert(n);
            if (!entry.exchange.call.empty())
                seen.insert(entry.exchange.call_line);
        } else {
            seen.insert(entry.line);
        }
    }
    std::vector<std::uint64_t> missing;
    for (std::uint64_t n = 1; n <= line_count; ++n) {
        if (seen.count(n) == 0)
            missing.push_back(n);
    }
    return missing;
}

// The lines the entries took: each line of the input goes to exactly one.
inline std::uint64_t lines_taken(const std::vector<Entry> &entries)
{
    std::uint64_t taken = 0;
    for (const Entry &entry : entries) {
        if (entry.kind == Entry::Kind::exchange)
            taken += entry.exchange.line_count;
        else if (entry.kind != Entry::Kind::restart)
            ++taken;
    }
    return taken;
}

} // namespace readertest
