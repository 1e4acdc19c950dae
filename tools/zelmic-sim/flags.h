// Every flag of zelmic-sim, in one table: the command line is built from it
// (names, value names, help), each entry says how its value is read and
// checked, and --help, and so the manual page, list the entries in order.
// A new flag is a new entry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "network_address.h"
#include "replay.h"
#include "simulator.h"

namespace CLI {
class App;
class Option;
}

namespace zelmic::sim {

// Everything the command line sets.
struct Settings {
    Options options;
    DiagnosticOptions diagnostics;
    std::string link;     // --link PATH
    bool verbose = false; // --verbose
    std::optional<quenvo::network_address::Address> listen; // --listen ADDRESS
    bool rfc2217 = false; // --rfc2217
};

struct Flag;

// What an entry declares its flag as, through which its value reaches the
// settings. Numbers are read by the shared number reader, with its ranges
// and its words, as zelmic reads its own.
class FlagDeclaration {
public:
    FlagDeclaration(CLI::App &app, const Flag &flag) : app_(app), flag_(flag) {}

    // A flag that takes no value: given, target is true.
    void on(bool &target);
    // A flag that takes no value: given, it sets what given() sets.
    void on(std::function<void()> given);
    // A whole number from least to most, decimal or after 0x.
    void number(std::uint16_t &target, std::int64_t least, std::int64_t most);
    void number(std::uint32_t &target, std::int64_t least, std::int64_t most);
    void number(std::int32_t &target, std::int64_t least, std::int64_t most);
    // A path, which must not be empty.
    void path(std::string &target);
    // One of the baud rates the transports offer.
    void baud_rate(std::uint32_t &target);
    // silence, or a status word to answer with.
    void unmatched_answer(UnmatchedAnswer &target);
    // An address to listen at: HOST:PORT, [IPV6]:PORT, or PORT on loopback.
    void listen_address(std::optional<quenvo::network_address::Address> &target);

private:
    template <typename Number>
    void whole_number(Number &target, std::int64_t least, std::int64_t most);
    CLI::Option *with_value(CLI::Option *option) const;

    CLI::App &app_;
    const Flag &flag_;
};

struct Flag {
    const char *name;       // "--ident"
    const char *value_name; // "N" on the help page; null for a flag that takes no value
    const char *section;    // the help page's heading it is listed under
    const char *help;       // lines after the first start with a newline
    void (*declare)(FlagDeclaration &declaration, Settings &settings);
};

// In the order the help page lists them.
const std::vector<Flag> &flags();

} // namespace zelmic::sim
