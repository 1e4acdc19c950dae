#include "cli.h"

#include <CLI/CLI.hpp>

#include "command_code.h"
#include "errors.h"
#include "hex.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

constexpr std::uint32_t max_reply_size = 65536;
constexpr std::uint32_t max_box_capacity = 32767;

constexpr const char *footer = R"(
With neither --usb nor a device after --serial, zelmic starts its built-in
instrument simulator and says so on stderr: USB framing by default, serial
framing with a bare --serial (add --block-mode for block mode). On Windows
there is no simulator: name a COM port, --usb COM3 or --serial COM3.

Every subcommand that sends a command request identifies the instrument
first (ident, then serial number): the library stamps that identity into
the request. raw sends its bytes as they are.

--timeout sets the USB read time-out; the serial link's time-outs are the
library's own (1 s, 10 s in block mode).

--log keeps the trace file ($TMPDIR/zelmicLog.txt, or /tmp/zelmicLog.txt;
on Windows in the temporary directory) and prints its path on stderr;
--trace prints the run's trace lines after the results (a "trace" array
with --json). The demo always shows them.

Results go to stdout; notes and the one-line failure message go to stderr.
With --json a run that fails still prints its object, with an "error"
member holding the message, the result code and its meaning.

Exit status: 0 success, 1 the device, the link or the instrument failed
(the message gives the result code and its meaning), 2 bad command line
(nothing was opened or sent).)";

// The text of the options, as typed; converted once parsing is done so that
// a bad code or byte string is reported before anything is opened.
struct Typed {
    std::string code;
    std::vector<std::string> bytes;
};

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

std::vector<std::uint8_t> record7(const std::vector<std::string> &words)
{
    std::vector<std::uint8_t> bytes = parse_hex(joined(words));
    if (bytes.size() != 7)
        throw UsageError("a record is 7 bytes, got " + std::to_string(bytes.size()) + " ('" + joined(words) + "')");
    return bytes;
}

CLI::App *subcommand(CLI::App &parent, const std::string &name, const std::string &description)
{
    CLI::App *sub = parent.add_subcommand(name, description);
    sub->fallthrough();
    // A subcommand's page lists only its own options; the rest apply too.
    sub->footer("\nThe options of zelmic --help (--usb, --serial, --timeout, --json, --log, --trace)\n"
                "apply here too, before or after the subcommand. Exit status: 0 success, 1 failure,\n"
                "2 bad command line.");
    return sub;
}

void add_code(CLI::App *sub, Typed &typed)
{
    sub->add_option("code", typed.code, "command code: 0x2506, 9478 or QUENVO_NO2_ADDITION")->required();
}

void add_payload(CLI::App *sub, Typed &typed, const std::string &what, bool required)
{
    CLI::Option *option = sub->add_option("bytes", typed.bytes, what + ", hex: 01 02 0A, 01020A or 01:02:0A");
    if (required)
        option->required();
}

} // namespace

ParseResult parse_command_line(int argc, const char *const *argv)
{
    ParseResult result;
    Invocation &inv = result.invocation;
    ConnectionOptions &connection = inv.connection;
    CommandArgs &command = inv.command;
    Typed typed;

    CLI::App app("Talk to the gas analyser through zelmicspi " ZELMICSPI_VERSION_STRING ".", "zelmic");
    app.footer(footer);
    app.fallthrough();
    // Unknown words are checked after parsing, so that the message can name
    // the word rather than say that a subcommand is missing.
    app.allow_extras();
    app.set_version_flag("--version", ZELMICSPI_VERSION_STRING);

    std::string usb_device;
    std::string serial_device;
    CLI::Option *usb = app.add_option("--usb", usb_device, "USB device (a tty path, or COMn on Windows)");
    CLI::Option *serial =
        app.add_option("--serial", serial_device, "serial device; with no path, the simulator with serial framing")
            ->expected(0, 1);
    usb->excludes(serial);
    app.add_option("--baud", connection.baud, "baud rate (default 115200)");
    app.add_flag("--block-mode", connection.block_mode, "switch the serial transport to block mode")->needs(serial);
    std::uint32_t timeout_ms = 0;
    CLI::Option *timeout = app.add_option("--timeout", timeout_ms, "USB read time-out in milliseconds")
                               ->check(CLI::Range(1u, 3600000u));
    app.add_flag("--json", inv.output.json, "print one JSON object on stdout");
    app.add_flag("--log", inv.output.log, "start the trace file and print its path");
    app.add_flag("--trace", inv.output.trace, "print the trace lines of this run");

    CLI::App *demo = subcommand(app, "demo", "identify, read the settings, write one back, list the boxes, show the trace");
    CLI::App *identify = subcommand(app, "identify", "ident and serial number of the instrument");
    CLI::App *box_serial = subcommand(app, "box-serial", "serial number of the box (QUENVO_SERIAL)");

    CLI::App *no2 = subcommand(app, "no2", "the NO2 addition (QUENVO_NO2_ADDITION), a 7-byte record");
    CLI::App *no2_get = subcommand(*no2, "get", "read the NO2 addition");
    CLI::App *no2_set = subcommand(*no2, "set", "write the NO2 addition");
    add_payload(no2_set, typed, "the 7 bytes", true);

    CLI::App *o2ref = subcommand(app, "o2ref", "the O2 reference (QUENVO_O2REF), a 7-byte record");
    CLI::App *o2ref_get = subcommand(*o2ref, "get", "read the O2 reference");
    CLI::App *o2ref_set = subcommand(*o2ref, "set", "write the O2 reference");
    add_payload(o2ref_set, typed, "the 7 bytes", true);

    CLI::App *boxes = subcommand(app, "boxes", "list the boxes (QUENVO_LIST_BOX)");
    command.capacity = 16;
    boxes->add_option("--capacity", command.capacity, "entries to make room for")->capture_default_str()
        ->check(CLI::Range(0u, max_box_capacity));

    CLI::App *read = subcommand(app, "read", "read a command's data (SimpleRead)");
    add_code(read, typed);
    std::uint32_t read_size = 256;
    read->add_option("--size", read_size, "reply capacity in bytes")->capture_default_str()->check(CLI::Range(0u, max_reply_size));

    CLI::App *write = subcommand(app, "write", "write a command's data; the reply is a status word (SimpleWrite)");
    add_code(write, typed);
    add_payload(write, typed, "the data", false);

    CLI::App *read_write = subcommand(app, "read-write", "send a command with optional data and flag (SimpleReadWrite)");
    add_code(read_write, typed);
    add_payload(read_write, typed, "the data", false);
    read_write->add_flag("--write", command.write_flag, "set the write flag");
    std::uint32_t read_write_size = 0;
    read_write->add_option("--size", read_write_size, "reply capacity in bytes; 0: the reply is a status word")
        ->capture_default_str()
        ->check(CLI::Range(0u, max_reply_size));

    CLI::App *call = subcommand(app, "call", "invoke a command and show its 32-bit result (ZELMICSPI_CallMethod)");
    add_code(call, typed);
    add_payload(call, typed, "the data", false);

    CLI::App *raw = subcommand(app, "raw", "exchange raw request bytes (ZELMICSPI_TransceiveData)");
    add_payload(raw, typed, "the request", true);
    std::uint32_t raw_size = 256;
    raw->add_option("--size", raw_size, "reply capacity in bytes")->capture_default_str()->check(CLI::Range(0u, max_reply_size));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        result.kind = ParseResult::Kind::help;
        result.text = app.help();
        return result;
    } catch (const CLI::CallForAllHelp &) {
        result.kind = ParseResult::Kind::help;
        result.text = app.help("", CLI::AppFormatMode::All);
        return result;
    } catch (const CLI::CallForVersion &) {
        result.kind = ParseResult::Kind::help;
        result.text = std::string("zelmic ") + ZELMICSPI_VERSION_STRING + "\n";
        return result;
    } catch (const CLI::ParseError &e) {
        result.kind = ParseResult::Kind::usage_error;
        result.text = std::string(e.what()) + " (see zelmic --help)";
        return result;
    }

    if (usb->count() > 0) {
        connection.link = Link::usb;
        connection.device = usb_device;
    } else if (serial->count() > 0) {
        connection.link = Link::serial;
        connection.device = serial_device;
    }
    if (!app.remaining().empty()) {
        const std::string word = app.remaining().front();
        const bool option = !word.empty() && word[0] == '-';
        const bool first = app.get_subcommands().empty();
        result.kind = ParseResult::Kind::usage_error;
        result.text = std::string(option ? "unknown option '" : first ? "unknown subcommand '" : "unexpected argument '") +
                      word + "' (see zelmic --help)";
        return result;
    }
    for (CLI::App *family : {no2, o2ref}) {
        if (family->parsed() && family->get_subcommands().empty()) {
            result.kind = ParseResult::Kind::usage_error;
            result.text = family->get_name() + " needs get or set (see zelmic " + family->get_name() + " --help)";
            return result;
        }
    }
    if (app.get_subcommands().empty()) {
        result.kind = ParseResult::Kind::usage_error;
        result.text = "a subcommand is needed (see zelmic --help)";
        return result;
    }
    if (timeout->count() > 0)
        connection.timeout_ms = timeout_ms;
    if (usb->count() > 0 && usb_device.empty()) {
        result.kind = ParseResult::Kind::usage_error;
        result.text = "empty device path (see zelmic --help)";
        return result;
    }

    try {
        if (demo->parsed()) {
            command.action = Action::demo;
        } else if (identify->parsed()) {
            command.action = Action::identify;
        } else if (box_serial->parsed()) {
            command.action = Action::box_serial;
        } else if (no2_get->parsed()) {
            command.action = Action::no2_get;
        } else if (no2_set->parsed()) {
            command.action = Action::no2_set;
            command.bytes = record7(typed.bytes);
        } else if (o2ref_get->parsed()) {
            command.action = Action::o2ref_get;
        } else if (o2ref_set->parsed()) {
            command.action = Action::o2ref_set;
            command.bytes = record7(typed.bytes);
        } else if (boxes->parsed()) {
            command.action = Action::boxes;
        } else if (read->parsed()) {
            command.action = Action::read;
            command.code = parse_command_code(typed.code);
            command.size = read_size;
        } else if (write->parsed()) {
            command.action = Action::write;
            command.code = parse_command_code(typed.code);
            command.bytes = parse_hex(joined(typed.bytes));
        } else if (read_write->parsed()) {
            command.action = Action::read_write;
            command.code = parse_command_code(typed.code);
            command.bytes = parse_hex(joined(typed.bytes));
            command.size = read_write_size;
        } else if (call->parsed()) {
            command.action = Action::call;
            command.code = parse_command_code(typed.code);
            command.bytes = parse_hex(joined(typed.bytes));
        } else if (raw->parsed()) {
            command.action = Action::raw;
            command.bytes = parse_hex(joined(typed.bytes));
            if (command.bytes.empty())
                throw UsageError("raw needs at least one request byte");
            command.size = raw_size;
        }
    } catch (const UsageError &e) {
        result.kind = ParseResult::Kind::usage_error;
        result.text = e.what();
    }
    return result;
}

} // namespace zelmic::tool
