// Entries as people and scripts read them: one text row, or one JSON object
// on one line, per entry.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "exchange.h"

namespace zelmic::trace_reader {

// A line's text with every byte that is not printable ASCII as \xNN, so that
// garbage in a trace can't drive the terminal and JSON stays valid UTF-8.
std::string printable(const std::string &text);

std::string text_row(const Entry &entry);
nlohmann::ordered_json json_object(const Entry &entry);

} // namespace zelmic::trace_reader
