#include "cli.h"

#include <CLI/CLI.hpp>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "arguments.h"
#include "completion_words.h"
#include "echo.h"
#include "errors.h"
#include "help_pages.h"
#include "number_checks.h"
#include "subcommands.h"
#include "usage_message.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

constexpr const char *footer = R"(
With neither --usb nor a device after --serial, zelmic starts its built-in
instrument simulator and says so on stderr: USB framing by default, serial
framing with a bare --serial (add --block-mode for block mode). On Windows
there is no simulator: name a COM port, --usb COM3 or --serial COM3.

Every subcommand that sends a command request identifies the instrument
first (ident, then serial number): the library stamps that identity into
the request. raw sends its bytes as they are.

--timeout sets the USB read time-out. The serial link's time-outs are fixed
by the library and no option changes them: 1 s for a reply when it rewrites
the requests (the default), 10 s in block mode; --timeout is ignored there,
with a note.

--log keeps the trace file ($TMPDIR/)" ZELMICSPI_TRACE_FILE_NAME R"(, or /tmp/)" ZELMICSPI_TRACE_FILE_NAME R"(;
on Windows in the temporary directory) and prints its path on stderr; the
library makes the file, and where it will not (a directory that does not
take it, a path too long for it) zelmic warns and goes on without it.
--trace prints the run's trace lines after the results (a "trace" array
with --json). The demo always shows them.

zelmic help SUBCOMMAND (or zelmic SUBCOMMAND --help) shows a subcommand's
page; zelmic ports lists the serial devices present, with their USB vendor
and product ids, serial numbers and stable names.

--find SERIAL (or --find-ident N) opens the instrument by what it is: it
probes only the ports --match names (VID:PID, such as 0403:6001, or a path
pattern, such as '/dev/serial/by-id/usb-Acme*'; --match may be repeated),
never every port, since writing to an unknown device can harm it. Each is
identified with a short time-out, busy ones are skipped, and the first whose
serial number (and ident) matches is used; stderr says what each port held.
USB framing, or serial framing with a bare --serial.

--reconnect, when polling or in a batch: after a call fails because the line
went away (a hang-up, an unplugged adapter, -103), zelmic reopens the same
path (a by-id name follows the device to its new tty) or runs --find again,
with a growing pause for about 30 s, identifies the instrument and refuses
one with another serial number. The first reading or line after it carries
"reconnected"; the summary counts the reconnects.

Results go to stdout; notes and the one-line failure message go to stderr.
With --json every run prints one object per reading or batch line (a single
run one object), failures included, with an "error" member holding the
message, the result code and its meaning: numbers are numbers, bytes hex
pairs ("10 21 32"), a command its code and name ({"code": 9478, "name":
"QUENVO_NO2_ADDITION"}), --dump's lines a "dump" object. JSON strings
are UTF-8: a byte of a path that is not is written as its Latin-1 character.

Exit status (the message gives the result code and its meaning):
  0  success
  1  the device or the link failed, or anything else went wrong
  2  bad command line: nothing was opened or sent
  3  no reply arrived in time (result -2 or -104, or -3 when the trace shows
     the reply timed out)
  4  the instrument refused with a status word (shown in hex))";

// "--usb, --serial, ...": the options given before any page, which apply on
// every page.
std::string global_option_names(const CLI::App &app)
{
    std::string names;
    for (const CLI::Option *option : app.get_options()) {
        const std::string name = option->get_name();
        if (name == "--help" || name == "--help-all" || name == "--version")
            continue;
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

CLI::App *subcommand(CLI::App &parent, const std::string &name, const std::string &description,
                     const std::string &globals)
{
    CLI::App *sub = parent.add_subcommand(name, description);
    sub->fallthrough();
    // A subcommand's page lists only its own options; the rest apply too.
    sub->footer("\nThe options of zelmic --help (" + globals +
                ")\napply here too, before or after the subcommand. Exit status: 0 success, 1 failure,\n"
                "2 bad command line, 3 no reply in time, 4 a status word from the instrument.");
    return sub;
}

// A subcommand's page, built from its entry in the table.
struct Page {
    const Subcommand *subcommand;
    CLI::App *app;
    std::unique_ptr<Arguments> arguments;
};

// "no2 get" -> "no2" and "get".
std::pair<std::string, std::string> split_path(const std::string &path)
{
    std::size_t space = path.rfind(' ');
    if (space == std::string::npos)
        return {"", path};
    return {path.substr(0, space), path.substr(space + 1)};
}

std::vector<Page> add_pages(CLI::App &app)
{
    const std::string globals = global_option_names(app);
    std::vector<Page> pages;
    std::map<std::string, CLI::App *> by_path = {{"", &app}};
    for (const Subcommand &entry : subcommands()) {
        auto [parent, name] = split_path(entry.path);
        CLI::App *page = subcommand(*by_path.at(parent), name, entry.help, globals);
        by_path[entry.path] = page;
        auto arguments = std::make_unique<Arguments>(*page);
        if (entry.arguments)
            entry.arguments(*arguments);
        pages.push_back({&entry, page, std::move(arguments)});
    }
    return pages;
}

// "get or set": the members of a family, for the message that asks for one.
std::string members(const Page &family, const std::vector<Page> &pages)
{
    std::string text;
    for (const Page &page : pages) {
        if (split_path(page.subcommand->path).first == family.subcommand->path)
            text += (text.empty() ? "" : " or ") + page.app->get_name();
    }
    return text;
}

// The options before or after any subcommand. The devices and the time-out
// are read into here first: which link a run takes, and whether it sets a
// time-out at all, depends on which of them were given.
struct GlobalOptions {
    std::string usb_device;
    std::string serial_device;
    std::uint32_t timeout_ms = 0;
    CLI::Option *usb = nullptr;
    CLI::Option *serial = nullptr;
    CLI::Option *timeout = nullptr;
    std::uint32_t find_serial = 0;
    std::uint32_t find_ident = 0;
    std::vector<std::string> patterns;
    CLI::Option *find = nullptr;
    CLI::Option *find_ident_option = nullptr;
    CLI::Option *match = nullptr;
};

void add_global_options(CLI::App &app, GlobalOptions &global, Invocation &inv)
{
    global.usb = app.add_option("--usb", global.usb_device, "USB device (a tty path, or COMn on Windows)");
    global.serial =
        app.add_option("--serial", global.serial_device, "serial device; with no path, the simulator with serial framing")
            ->expected(0, 1);
    global.usb->excludes(global.serial);
    app.add_option("--baud", inv.connection.baud, "baud rate (default 115200)")->transform(baud_rate());
    app.add_flag("--block-mode", inv.connection.block_mode, "switch the serial transport to block mode")
        ->needs(global.serial);
    global.timeout = app.add_option("--timeout", global.timeout_ms, "USB read time-out in milliseconds")
                         ->transform(whole_number(1, 3600000));
    global.find = app.add_option("--find", global.find_serial,
                                 "open the instrument with this serial number, among the ports --match names")
                      ->transform(whole_number(0, UINT32_MAX));
    global.find_ident_option = app.add_option("--find-ident", global.find_ident, "... and (or) with this ident")
                                   ->transform(whole_number(0, 65535));
    global.match = app.add_option("--match", global.patterns,
                                  "a port to probe for --find: VID:PID, or a path pattern (/dev/serial/by-id/usb-Acme*)")
                       ->allow_extra_args(false);
    app.add_flag("--reconnect", inv.connection.reconnect,
                 "polling and batch: reopen a line that went away, and go on with the same instrument");
    app.add_flag("--json", inv.output.json, "print one JSON object on stdout");
    app.add_flag("--log", inv.output.log, "start the trace file and print its path");
    app.add_flag("--trace", inv.output.trace, "print the trace lines of this run");
    app.add_flag("--dump", inv.output.dump, "show replies in hex and ASCII side by side, as hexdump -C");
}

void apply_global_options(const GlobalOptions &global, ConnectionOptions &connection)
{
    if (global.usb->count() > 0) {
        connection.link = Link::usb;
        connection.device = global.usb_device;
    } else if (global.serial->count() > 0) {
        connection.link = Link::serial;
        connection.device = global.serial_device;
    }
    if (global.timeout->count() > 0)
        connection.timeout_ms = global.timeout_ms;
    if (global.find->count() > 0 || global.find_ident_option->count() > 0) {
        FindOptions find;
        if (global.find->count() > 0)
            find.serial_number = global.find_serial;
        if (global.find_ident_option->count() > 0)
            find.ident = static_cast<std::uint16_t>(global.find_ident);
        find.patterns = global.patterns;
        connection.find = find;
    }
}

// What is wrong with a command line that parsed, in words; "" if nothing.
std::string problem(const CLI::App &app, const std::vector<Page> &pages, const GlobalOptions &global)
{
    if (!app.remaining().empty()) {
        const std::string word = app.remaining().front();
        const bool option = !word.empty() && word[0] == '-';
        if (!option && app.get_subcommands().empty())
            return "unknown subcommand '" + echoed(word) + "' (see zelmic --help)";
        return unexpected_word(word) + " (see zelmic --help)";
    }
    for (const Page &page : pages) {
        if (!page.subcommand->action && page.app->parsed() && page.app->get_subcommands().empty()) {
            const std::string &name = page.app->get_name();
            return name + " needs " + members(page, pages) + " (see zelmic " + name + " --help)";
        }
    }
    if (app.get_subcommands().empty())
        return "a subcommand is needed (see zelmic --help)";
    if (global.usb->count() > 0 && global.usb_device.empty())
        return "empty device path (see zelmic --help)";
    const bool finding = global.find->count() > 0 || global.find_ident_option->count() > 0;
    // Writing to an unknown device can harm it: --find probes only the
    // ports the user names.
    if (finding && global.match->count() == 0)
        return "--find needs --match: the ports to probe, as VID:PID or a path pattern (see zelmic --help)";
    if (!finding && global.match->count() > 0)
        return "--match names the ports --find probes: give --find or --find-ident too (see zelmic --help)";
    if (finding && global.usb->count() > 0)
        return "--find picks the device: no --usb DEV with it (see zelmic --help)";
    if (finding && global.serial->count() > 0 && !global.serial_device.empty())
        return "--find picks the device: give a bare --serial for serial framing (see zelmic --help)";
    return "";
}

ParseResult stop(ParseResult::Kind kind, std::string text)
{
    ParseResult result;
    result.kind = kind;
    result.text = std::move(text);
    return result;
}

// The words after "zelmic help", as one path: "no2 get".
std::string help_words(int argc, const char *const *argv)
{
    std::string path;
    for (int i = 2; i < argc; ++i)
        path += (path.empty() ? "" : " ") + std::string(argv[i]);
    return path;
}

bool is_subcommand(const std::string &path)
{
    for (const Subcommand &entry : subcommands()) {
        if (path == entry.path)
            return true;
    }
    return false;
}

} // namespace

ParseResult parse_command_line(int argc, const char *const *argv)
{
    if (std::optional<CompletionWords> words = completion_words(argc, argv))
        return stop(words->known ? ParseResult::Kind::help : ParseResult::Kind::usage_error, words->text);
    // "zelmic help no2 get" is "zelmic no2 get --help".
    if (argc >= 2 && std::string(argv[1]) == "help") {
        const std::string path = help_words(argc, argv);
        if (!path.empty() && !is_subcommand(path))
            return stop(ParseResult::Kind::usage_error, "help: no subcommand '" + echoed(path) + "' (see zelmic --help)");
        std::vector<const char *> asked(argv, argv + argc);
        asked.erase(asked.begin() + 1);
        asked.push_back("--help");
        return parse_command_line(static_cast<int>(asked.size()), asked.data());
    }

    CLI::App app("Talk to the gas analyser through zelmicspi " ZELMICSPI_VERSION_STRING ".", "zelmic");
    app.footer(footer);
    app.fallthrough();
    // Unknown words are checked after parsing, so that the message can name
    // the word rather than say that a subcommand is missing.
    app.allow_extras();
    app.set_version_flag("--version", ZELMICSPI_VERSION_STRING);
    app.formatter(help_formatter());
    // Every page at once, for the manual page; not listed on the pages.
    app.set_help_all_flag("--help-all")->group("");

    ParseResult result;
    GlobalOptions global;
    add_global_options(app, global, result.invocation);
    std::vector<Page> pages = add_pages(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        return stop(ParseResult::Kind::help, app.help());
    } catch (const CLI::CallForAllHelp &) {
        return stop(ParseResult::Kind::help, every_page(app));
    } catch (const CLI::CallForVersion &) {
        return stop(ParseResult::Kind::help, std::string("zelmic ") + ZELMICSPI_VERSION_STRING + "\n");
    } catch (const CLI::ParseError &e) {
        return stop(ParseResult::Kind::usage_error, usage_message(e) + " (see zelmic --help)");
    }
    if (std::string text = problem(app, pages, global); !text.empty())
        return stop(ParseResult::Kind::usage_error, text);
    apply_global_options(global, result.invocation.connection);

    // With two subcommands on the line, the first in the table runs.
    for (const Page &page : pages) {
        if (!page.subcommand->action || !page.app->parsed())
            continue;
        CommandArgs &command = result.invocation.command;
        command.action = *page.subcommand->action;
        try {
            page.arguments->convert(command);
        } catch (const UsageError &e) {
            return stop(ParseResult::Kind::usage_error, e.what());
        }
        break;
    }
    return result;
}

} // namespace zelmic::tool
