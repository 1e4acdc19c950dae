#include "arguments.h"

#include <CLI/CLI.hpp>

#include "command_code.h"
#include "echo.h"
#include "errors.h"
#include "hex.h"
#include "number_checks.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

constexpr std::uint32_t max_reply_size = 65536;
constexpr std::uint32_t default_interval_ms = 1000;
constexpr std::uint32_t max_interval_ms = 86400000;

// Byte strings may be typed as one word or several.
std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &word : words) {
        if (!text.empty())
            text.push_back(' ');
        text += word;
    }
    return text;
}

} // namespace

void Arguments::code()
{
    page_.add_option("code", code_, "command code: 0x2506, 9478 or QUENVO_NO2_ADDITION")->required();
    conversions_.push_back([this](CommandArgs &command) { command.code = parse_command_code(code_); });
}

void Arguments::bytes(const std::string &what, bool required)
{
    CLI::Option *option = page_.add_option("bytes", bytes_, what + ", hex: 01 02 0A, 01020A or 01:02:0A");
    if (required)
        option->required();
}

void Arguments::data(const std::string &what)
{
    bytes(what, false);
    conversions_.push_back([this](CommandArgs &command) { command.bytes = parse_hex(joined(bytes_)); });
}

void Arguments::record()
{
    bytes("the 7 bytes", true);
    conversions_.push_back([this](CommandArgs &command) {
        command.bytes = parse_hex(joined(bytes_));
        if (command.bytes.size() != ZELMICSPI_RECORD_SIZE)
            throw UsageError("a record is " + std::to_string(ZELMICSPI_RECORD_SIZE) + " bytes, got " +
                             std::to_string(command.bytes.size()) + " ('" + echoed(joined(bytes_)) + "')");
    });
}

void Arguments::request()
{
    bytes("the request", true);
    conversions_.push_back([this](CommandArgs &command) {
        command.bytes = parse_hex(joined(bytes_));
        if (command.bytes.empty())
            throw UsageError(page_.get_name() + " needs at least one request byte");
    });
}

void Arguments::size(std::uint32_t default_size, const std::string &help)
{
    size_ = default_size;
    page_.add_option("--size", size_, help)->capture_default_str()->transform(whole_number(0, max_reply_size));
    conversions_.push_back([this](CommandArgs &command) { command.size = size_; });
}

void Arguments::write_flag()
{
    page_.add_flag("--write", write_flag_, "set the write flag");
    conversions_.push_back([this](CommandArgs &command) { command.write_flag = write_flag_; });
}

void Arguments::capacity(std::uint32_t default_capacity, std::uint32_t most)
{
    capacity_ = default_capacity;
    page_.add_option("--capacity", capacity_, "entries to make room for")
        ->capture_default_str()
        ->transform(whole_number(0, most));
    conversions_.push_back([this](CommandArgs &command) { command.capacity = capacity_; });
}

void Arguments::polling()
{
    interval_option_ = page_.add_option("--interval", interval_, "read every MS milliseconds (default 1000 with --count)")
                           ->transform(whole_number(1, max_interval_ms));
    count_option_ = page_.add_option("--count", count_, "this many readings (default: until interrupted)")
                        ->transform(whole_number(1, UINT32_MAX));
    conversions_.push_back([this](CommandArgs &command) {
        if (interval_option_->count() == 0 && count_option_->count() == 0)
            return;
        command.interval_ms = interval_option_->count() > 0 ? interval_ : default_interval_ms;
        command.count = count_;
    });
}

void Arguments::trace_file()
{
    page_.add_option("file", file_, "the trace file (default: the library's, in the temporary directory)");
    CLI::Option *follow = page_.add_flag("--follow", follow_, "keep reading as the file grows, until interrupted");
    page_.add_flag("--summary", summary_, "counts per command, failures per kind, duration percentiles")
        ->excludes(follow);
    conversions_.push_back([this](CommandArgs &command) {
        command.file = file_;
        command.follow = follow_;
        command.summary = summary_;
    });
}

void Arguments::batch_file()
{
    page_.add_option("file", file_, "the file of subcommands, one per line of at most 64 KiB; - reads stdin")->required();
    page_.add_flag("--keep-going", keep_going_, "run the lines after one that failed");
    conversions_.push_back([this](CommandArgs &command) {
        command.file = file_;
        command.keep_going = keep_going_;
    });
}

void Arguments::system_root()
{
    // An empty group keeps it off the help page: it is for the tests.
    page_.add_option("--system-root", system_root_, "where /dev and /sys are found")->group("");
    conversions_.push_back([this](CommandArgs &command) { command.system_root = system_root_; });
}

void Arguments::convert(CommandArgs &command) const
{
    for (const auto &conversion : conversions_)
        conversion(command);
}

} // namespace zelmic::tool
