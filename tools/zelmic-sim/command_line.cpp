#include "command_line.h"

#include <stdexcept>

#include <CLI/CLI.hpp>

#include "usage_message.h"
#include "zelmicspi_version.h"

namespace zelmic::sim {

namespace {

constexpr const char *name = "zelmic-sim";

constexpr const char *introduction = R"(
Plays the gas analyser on the master side of a pseudo-terminal. Prints the
slave's path on the first line of stdout, then serves until SIGINT, SIGTERM
or SIGHUP.
)";

constexpr const char *footer = R"(Numbers are decimal, or hexadecimal after 0x.

Status words it answers, other than 0 (accepted):
  0x101 (257)  bad request: not 0x42, 0x40 or a whole 9-byte 0x4F header
  0x102 (258)  identity mismatch: bytes 1-6 name another instrument
  0x103 (259)  wrong length: a fixed-size value written with another length
  0x104 (260)  read only: a write to 0x2100 (box serial) or 0x2604 (box list))";

// The help page opens with its usage line, which a script (and help2man)
// looks for first; what the program does follows it.
class HelpPage : public CLI::Formatter {
public:
    HelpPage() { column_width(23); }
    std::string make_usage(const CLI::App *app, std::string program) const override
    {
        return CLI::Formatter::make_usage(app, std::move(program)) + introduction + "\n";
    }
    // One blank line between sections, which the base class doubles.
    std::string make_group(std::string group, bool is_positional, std::vector<const CLI::Option *> opts) const override
    {
        return CLI::Formatter::make_group(std::move(group), is_positional, std::move(opts)).substr(1);
    }
};

// What is wrong with flags that each read well, in words; "" if nothing.
std::string problem(const CLI::App &app, const Settings &settings)
{
    if (!app.remaining().empty())
        return tool::unexpected_word(app.remaining().front()) + " (see zelmic-sim --help)";
    if (settings.options.block_mode && settings.options.framing != Framing::serial)
        return "--block-mode needs --serial";
    if (settings.rfc2217 && !settings.listen)
        return "--rfc2217 needs --listen";
    try {
        check_diagnostic_flags(settings.diagnostics, settings.options);
    } catch (const std::invalid_argument &bad) {
        return bad.what();
    }
    if (settings.verbose && !settings.diagnostics.proxy.empty())
        return "--verbose shows the simulator's traffic, not the proxy's (its --record file holds that)";
    return "";
}

CommandLine stop(CommandLine::Kind kind, std::string text)
{
    CommandLine line;
    line.kind = kind;
    line.text = std::move(text);
    return line;
}

} // namespace

CommandLine parse_command_line(int argc, const char *const *argv)
{
    CommandLine line;
    CLI::App app("", name);
    app.formatter(std::make_shared<HelpPage>());
    app.footer(footer);
    // Left-over words are named after parsing, as zelmic names them.
    app.allow_extras();
    // A flag given twice takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    for (const Flag &flag : flags()) {
        FlagDeclaration declaration(app, flag);
        flag.declare(declaration, line.settings);
    }
    // Declared again after the table, so that they close its first section.
    app.set_help_flag("-h,--help", "this text");
    app.set_version_flag("--version", ZELMICSPI_VERSION_STRING, "the version, then exit");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        return stop(CommandLine::Kind::help, app.help());
    } catch (const CLI::CallForVersion &) {
        return stop(CommandLine::Kind::help, std::string(name) + " " + ZELMICSPI_VERSION_STRING + "\n");
    } catch (const CLI::ParseError &e) {
        return stop(CommandLine::Kind::usage_error, tool::usage_message(e) + " (see zelmic-sim --help)");
    }
    if (std::string text = problem(app, line.settings); !text.empty())
        return stop(CommandLine::Kind::usage_error, text);
    return line;
}

} // namespace zelmic::sim
