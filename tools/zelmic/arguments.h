// What a subcommand takes after its name. Each declaration adds the argument
// or option to the subcommand's page of the command line and says how its
// text becomes CommandArgs; the conversions run once the whole line has
// parsed, in the order declared, so that a bad code or byte string is
// reported before anything is opened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "invocation.h"

namespace CLI {
class App;
class Option;
}

namespace zelmic::tool {

class Arguments {
public:
    explicit Arguments(CLI::App &page) : page_(page) {}
    Arguments(const Arguments &) = delete;
    Arguments &operator=(const Arguments &) = delete;

    // "code", required: 0x2506, 9478 or QUENVO_NO2_ADDITION.
    void code();
    // "bytes", hex, none or more: the payload of a command. what says what
    // they are on the help page ("the data").
    void data(const std::string &what);
    // "bytes", hex, exactly the 7 of a record.
    void record();
    // "bytes", hex, at least one: a raw request.
    void request();
    // --size, the reply capacity in bytes.
    void size(std::uint32_t default_size, const std::string &help);
    // --write, the write flag of a command word.
    void write_flag();
    // --capacity, the room for a list, in entries.
    void capacity(std::uint32_t default_capacity, std::uint32_t most);

    // --interval and --count: the same reading again and again.
    void polling();

    // "file", optional, and --follow and --summary: a trace file to read.
    void trace_file();

    // "file", required, and --keep-going: a batch file.
    void batch_file();

    // --system-root, hidden: where ports finds /dev and /sys (a folder laid
    // out as they are, for tests).
    void system_root();

    // Throws UsageError for text that does not convert.
    void convert(CommandArgs &command) const;

private:
    void bytes(const std::string &what, bool required);

    CLI::App &page_;
    std::string code_;
    std::vector<std::string> bytes_;
    std::uint32_t size_ = 0;
    bool write_flag_ = false;
    std::uint32_t capacity_ = 0;
    std::string file_;
    std::string system_root_ = "/";
    bool follow_ = false;
    bool summary_ = false;
    bool keep_going_ = false;
    std::uint32_t interval_ = 0;
    std::uint32_t count_ = 0;
    CLI::Option *interval_option_ = nullptr;
    CLI::Option *count_option_ = nullptr;
    std::vector<std::function<void(CommandArgs &)>> conversions_;
};

} // namespace zelmic::tool
