// Every subcommand of the tool, in one table: the command line is built from
// it (names, help, arguments) and a run goes through it to the calls it
// sends. A new subcommand is a new entry (and its Action).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "arguments.h"
#include "invocation.h"
#include "report.h"

namespace zelmic::tool {

// Whether a run identifies the instrument before its own calls. Command
// requests carry the identity the library last read, so every subcommand
// that sends one needs it, unless it reads the identity itself.
enum class Identity { first, not_first };

struct Subcommand {
    // The words after zelmic: "identify", "no2 get". An entry whose words
    // begin other entries' is a family: it runs nothing, and a command line
    // must name one of its members.
    const char *path;
    const char *help;
    std::optional<Action> action; // none for a family
    // Declares the arguments and options; null when there are none.
    void (*arguments)(Arguments &arguments);
    // Sends the calls on an open handle, adding what it learns to the
    // report; throws DeviceError at the first call that fails. Null for a
    // family, and for a subcommand that runs alone.
    void (*run)(std::uint32_t handle, const CommandArgs &args, Report &report);
    Identity identity;
    // For a subcommand that needs no instrument (it reads a file): runs it
    // whole, printing its own output, and returns the exit status. Null for
    // the subcommands that talk to the instrument.
    int (*run_alone)(const Invocation &invocation, std::ostream &out, std::ostream &err) = nullptr;
};

// In the order the help page lists them.
const std::vector<Subcommand> &subcommands();

// The entry of action.
const Subcommand &subcommand_of(Action action);

} // namespace zelmic::tool
