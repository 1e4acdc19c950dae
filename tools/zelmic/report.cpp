#include "report.h"

#include <algorithm>
#include <utility>

#include "hex.h"
#include "json_text.h"
#include "result_codes.h"

namespace zelmic::tool {

void Report::add(const std::string &key, nlohmann::ordered_json value, const std::string &label,
                 const std::string &text)
{
    fields_[key] = std::move(value);
    lines_.push_back({label, text});
}

void Report::add_dump(const std::string &label, std::vector<std::uint8_t> bytes)
{
    dumps_.push_back({label, std::move(bytes)});
}

void Report::set_log_file(const std::string &path) { log_file_ = path; }

void Report::set_trace(std::vector<std::string> lines) { trace_ = std::move(lines); }

void Report::set_error(const std::string &message, std::optional<std::int32_t> code)
{
    error_ = message;
    error_code_ = code;
    error_code_name_ = code ? result_name(*code) : "";
}

void Report::set_error(const DeviceError &error, const std::string &where)
{
    set_error(where.empty() ? error.what() : where + ": " + error.what(), error.code());
    if (error.code())
        error_code_name_ = failure_name(*error.code(), error.ending());
}

nlohmann::ordered_json Report::error_json() const
{
    nlohmann::ordered_json error = {{"message", *error_}};
    if (error_code_) {
        error["code"] = *error_code_;
        error["code_name"] = error_code_name_;
    }
    return error;
}

nlohmann::ordered_json Report::dump_json() const
{
    nlohmann::ordered_json dumps = nlohmann::ordered_json::object();
    for (const Dump &shown : dumps_) {
        nlohmann::ordered_json lines = nlohmann::ordered_json::array();
        const std::string text = format_dump(shown.bytes.data(), shown.bytes.size());
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        dumps[shown.label] = lines;
    }
    return dumps;
}

void Report::print(std::ostream &out, std::ostream &err, bool json, bool dump, std::size_t least_width,
                   bool error_on_out) const
{
    if (json) {
        nlohmann::ordered_json document = fields_;
        if (dump && !dumps_.empty())
            document["dump"] = dump_json();
        if (log_file_)
            document["log_file"] = *log_file_;
        if (trace_)
            document["trace"] = *trace_;
        if (error_)
            document["error"] = error_json();
        out << with_valid_utf8(std::move(document)).dump(2) << '\n';
    } else {
        constexpr const char *failed_label = "failed";
        std::size_t width = least_width;
        for (const Line &line : lines_)
            width = std::max(width, line.label.size());
        if (error_ && error_on_out)
            width = std::max(width, std::string(failed_label).size());
        for (const Line &line : lines_)
            out << line.label << std::string(width - line.label.size() + 2, ' ') << line.text << '\n';
        if (error_ && error_on_out)
            out << failed_label << std::string(width - std::string(failed_label).size() + 2, ' ') << *error_ << '\n';
        if (dump) {
            for (const Dump &shown : dumps_)
                out << shown.label << ":\n" << format_dump(shown.bytes.data(), shown.bytes.size());
        }
        if (trace_) {
            out << "trace:\n";
            // Outside block mode the serial link traces nothing of its own.
            if (trace_->empty())
                out << "  (no lines)\n";
            for (const std::string &line : *trace_)
                out << "  " << line << '\n';
        }
    }
    out.flush();
    if (error_)
        err << "zelmic: " << *error_ << '\n';
}

void Report::print_reading(std::ostream &out, bool json, bool dump) const
{
    if (json) {
        nlohmann::ordered_json document = fields_;
        if (dump && !dumps_.empty())
            document["dump"] = dump_json();
        if (error_)
            document["error"] = error_json();
        out << with_valid_utf8(std::move(document)).dump() << '\n';
    } else {
        std::string text;
        for (const Line &line : lines_)
            text += (text.empty() ? "" : "  ") + (line.label.empty() ? "" : line.label + " ") + line.text;
        if (error_)
            text += (text.empty() ? "" : "  ") + std::string("failed: ") + *error_;
        out << text << '\n';
    }
    // Each reading as it comes, for whoever watches.
    out.flush();
}

void add_reply(Report &report, const std::string &key, const std::uint8_t *buffer, std::uint32_t capacity,
               std::uint32_t received)
{
    const std::uint32_t shown = std::min(received, capacity);
    std::string bytes = format_hex(buffer, shown);
    report.add("received", received, "received", std::to_string(received) + (received == 1 ? " byte" : " bytes"));
    report.add(key, bytes, key, bytes.empty() ? "(none)" : bytes);
    report.add_dump(key, std::vector<std::uint8_t>(buffer, buffer + shown));
}

} // namespace zelmic::tool
