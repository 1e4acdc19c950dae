// The result of a run, gathered as the run goes and printed once at the end:
// aligned "label  value" lines for people, or one JSON object for scripts.
// A run that fails part-way still prints what it had learned.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "errors.h"

namespace zelmic::tool {

class Report {
public:
    // key and value go to JSON; label and text to the people's lines.
    void add(const std::string &key, nlohmann::ordered_json value, const std::string &label, const std::string &text);
    // Bytes to show as hexdump -C does, with --dump, under label.
    void add_dump(const std::string &label, std::vector<std::uint8_t> bytes);
    void set_log_file(const std::string &path);
    void set_trace(std::vector<std::string> lines);
    void set_error(const std::string &message, std::optional<std::int32_t> code);
    // A call's failure, its message after where ("line 3") when given; its
    // code named as the failure was (a -3 that timed out is a time-out).
    void set_error(const DeviceError &error, const std::string &where = "");

    // Everything but the error goes to out; people read the error on err
    // (and, with error_on_out, among the lines on out too). dump adds the
    // dumps: to the people's lines as hexdump -C shows them, to JSON as a
    // "dump" object of those lines by label. The labels are padded to at
    // least least_width.
    void print(std::ostream &out, std::ostream &err, bool json, bool dump = false, std::size_t least_width = 0,
               bool error_on_out = false) const;
    // One reading of a polled run, on one line: a compact JSON object, or
    // the label and text pairs side by side. Its error too, so that each
    // line says what became of its reading.
    void print_reading(std::ostream &out, bool json, bool dump = false) const;

private:
    nlohmann::ordered_json error_json() const;
    nlohmann::ordered_json dump_json() const;

    struct Line {
        std::string label;
        std::string text;
    };
    std::vector<Line> lines_;
    struct Dump {
        std::string label;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Dump> dumps_;
    nlohmann::ordered_json fields_ = nlohmann::ordered_json::object();
    std::optional<std::string> log_file_;
    std::optional<std::vector<std::string>> trace_;
    std::optional<std::string> error_;
    std::optional<std::int32_t> error_code_;
    std::string error_code_name_;
};

// Adds the reply of a call: "received", the count as the transport
// reported it, and key, the bytes. A serial transport's count is passed on
// as it says, and may run past the buffer: no more bytes are shown than the
// capacity the call was given.
void add_reply(Report &report, const std::string &key, const std::uint8_t *buffer, std::uint32_t capacity,
               std::uint32_t received);

} // namespace zelmic::tool
