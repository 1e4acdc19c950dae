/*
 * Turns each row of a table into a CLI11 option that checks its text and stores the value in
 * Settings. parse_command_line walks flags() in order, makes a FlagDeclaration for each row and
 * calls the row's declare, which picks the member function fitting the value. Nothing is stored at
 * that point: CLI11 keeps references to the settings' fields and writes through them during
 * app.parse, so the Settings must stay in place until parsing ends. Values are checked one at a
 * time here; flags that conflict with each other are found afterwards, in problem() and
 * check_diagnostic_flags.
 */
#include "flags.h"

#include <climits>

#include <CLI/CLI.hpp>

#include "echo.h"
#include "number_checks.h"
#include "numbers.h"

namespace zelmic::sim {

namespace {

// Rows sharing one of these names are listed under one heading. parse_command_line declares --help
// and --version without a section and counts on them closing this first one.
constexpr const char *general = "Options";
constexpr const char *faults = "Faults, applied to every reply";
constexpr const char *diagnostic = "Diagnostics";

// --unmatched's value: the word silence, or the status word a reply holds.
CLI::Validator silence_or_status()
{
    // CLI11 takes an empty result as accepted and anything else as the error message. The text
    // comes by reference, so what is left in it is what the option goes on to store.
    return CLI::Validator(
        [](std::string &text) -> std::string {
            if (text == "silence")
                return "";
            std::int64_t status = 0;
            switch (tool::read_number(text, INT32_MIN, UINT32_MAX, status)) {
            case tool::Reading::number:
                // Rewritten in decimal because answer_of reads it with std::stoll in base 10,
                // which would stop at the x of "0x10" and give 0. Here "0x10" becomes "16".
                text = std::to_string(status);
                return "";
            case tool::Reading::not_a_number:
                return "'" + tool::echoed(text) + "' is neither silence nor a status word (a number, " +
                       std::to_string(INT32_MIN) + " to " + std::to_string(UINT32_MAX) + ")";
            case tool::Reading::out_of_range:
                // Left to checked_number below, so that a number out of range is refused in the
                // same words as for the other flags.
                break;
            }
            return tool::checked_number(text, INT32_MIN, UINT32_MAX, status);
        },
        "");
}

// What --unmatched's checked text answers with. A number above INT32_MAX is
// a status word's unsigned reading: its bits are the word's all the same.
UnmatchedAnswer answer_of(const std::string &checked)
{
    UnmatchedAnswer answer;
    if (checked != "silence") {
        answer.silence = false;
        // The range spans both the signed and the unsigned reading of 32 bits, so std::stoll's
        // wider result is needed before the cast. "-1" and "4294967295" both end as status -1.
        answer.status = static_cast<std::int32_t>(std::stoll(checked));
    }
    return answer;
}

CLI::Validator non_empty_path()
{
    // An empty string in Settings means the flag was not given: main tests link that way, and
    // check_diagnostic_flags tests replay, proxy and record. An empty path let through would be
    // ignored without a word.
    return CLI::Validator(
        [](const std::string &text) -> std::string { return text.empty() ? "the path is empty" : ""; }, "");
}

// The host --listen takes when given a port alone: loopback, so that the
// simulator is reached from elsewhere only when told to be.
constexpr const char *default_listen_host = "127.0.0.1";

} // namespace

// For rows with a value name only: option_text takes a std::string, which can't be made from the
// null that the other rows hold. Returns the same option, as CLI11's setters do.
CLI::Option *FlagDeclaration::with_value(CLI::Option *option) const
{
    // The table's value name, not CLI11's type and check names ("UINT:NUMBER in [...]").
    return option->option_text(flag_.value_name)->group(flag_.section);
}

void FlagDeclaration::on(bool &target)
{
    // --verbose=no would otherwise turn a flag off, which none of these means.
    app_.add_flag(flag_.name, target, flag_.help)->disable_flag_override()->group(flag_.section);
}

// For a flag whose field is not a bool, such as --serial, which sets an enumerator. CLI11 keeps
// given and calls it during parsing, so whatever it captures by reference must still exist then.
void FlagDeclaration::on(std::function<void()> given)
{
    app_.add_flag_callback(flag_.name, std::move(given), flag_.help)->disable_flag_override()->group(flag_.section);
}

// The transform checks the text before CLI11 converts it to Number. least and most must fit
// Number, or a value inside the stated range could still fail to convert. A private template
// defined here can serve only this file, hence the plain overloads below. They take non-const
// references, so a field must have exactly one of their three types.
template <typename Number>
void FlagDeclaration::whole_number(Number &target, std::int64_t least, std::int64_t most)
{
    with_value(app_.add_option(flag_.name, target, flag_.help)->transform(tool::whole_number(least, most)));
}

void FlagDeclaration::number(std::uint16_t &target, std::int64_t least, std::int64_t most)
{
    whole_number(target, least, most);
}

void FlagDeclaration::number(std::uint32_t &target, std::int64_t least, std::int64_t most)
{
    whole_number(target, least, most);
}

void FlagDeclaration::number(std::int32_t &target, std::int64_t least, std::int64_t most)
{
    whole_number(target, least, most);
}

void FlagDeclaration::path(std::string &target)
{
    with_value(app_.add_option(flag_.name, target, flag_.help)->check(non_empty_path()));
}

void FlagDeclaration::baud_rate(std::uint32_t &target)
{
    // Checked with the other flags rather than when the device is opened: a
    // bad rate fails before anything is set up.
    with_value(app_.add_option(flag_.name, target, flag_.help)->transform(tool::baud_rate()));
}

void FlagDeclaration::unmatched_answer(UnmatchedAnswer &target)
{
    // Runs after the transform, so it sees either "silence" or a decimal number and has no error
    // of its own to report.
    const auto given = [&target](const std::string &checked) { target = answer_of(checked); };
    with_value(app_.add_option_function<std::string>(flag_.name, given, flag_.help)->transform(silence_or_status()));
}

void FlagDeclaration::listen_address(std::optional<quenvo::network_address::Address> &target)
{
    // The target stays without a value unless the flag is given, and that is how main knows not to
    // listen and problem() knows that --rfc2217 stands alone.
    const auto given = [&target](const std::string &text) {
        quenvo::network_address::Address address;
        // Checked by the transform below; this only keeps what it took.
        if (quenvo::network_address::parse_host_port(text, default_listen_host, address))
            target = address;
    };
    // A check can only accept or refuse the text, so the address is parsed here for the verdict
    // and again in given for the result. Both calls must use the same default host: "5000" is
    // accepted as, and then stored as, port 5000 on 127.0.0.1.
    const CLI::Validator check(
        [](const std::string &text) -> std::string {
            quenvo::network_address::Address address;
            if (quenvo::network_address::parse_host_port(text, default_listen_host, address))
                return "";
            return "'" + tool::echoed(text) + "' is not an address to listen at (HOST:PORT, [IPV6]:PORT, or PORT)";
        },
        "");
    with_value(app_.add_option_function<std::string>(flag_.name, given, flag_.help)->check(check));
}

// Built on the first call and kept for the rest of the run, so the references that callers and
// FlagDeclaration hold to its rows stay valid.
const std::vector<Flag> &flags()
{
    using D = FlagDeclaration;
    // The lambdas capture nothing themselves, since only then do they convert to the plain
    // function pointer in Flag; the settings reach them as an argument. A null value name goes
    // with on(), a non-null one with the functions that take a value. Limits follow the field:
    // --ident stops at UINT16_MAX, --truncate at INT32_MAX.
    static const std::vector<Flag> table = {
        {"--serial", nullptr, general, "serial framing (with CRC) instead of USB framing",
         [](D &flag, Settings &s) { flag.on([&s] { s.options.framing = Framing::serial; }); }},
        {"--block-mode", nullptr, general,
         "serial block mode: requests carry the identity, not a\n"
         "reply capacity (needs --serial)",
         [](D &flag, Settings &s) { flag.on(s.options.block_mode); }},
        {"--ident", "N", general, "the instrument's ident (0 to 65535; default 0x1234)",
         [](D &flag, Settings &s) { flag.number(s.options.instrument.ident, 0, UINT16_MAX); }},
        {"--serial-number", "N", general, "the instrument's serial number (default 1000)",
         [](D &flag, Settings &s) { flag.number(s.options.instrument.serial_number, 0, UINT32_MAX); }},
        {"--link", "PATH", general,
         "also make PATH a symbolic link to the pty, removed\n"
         "on exit; an existing PATH is only replaced when it is\n"
         "a link to a pty that is gone or was made after it. A\n"
         "run killed with SIGKILL can't remove its link: until\n"
         "the next run with the same PATH replaces it, it may\n"
         "point at a pty another program has since been given",
         [](D &flag, Settings &s) { flag.path(s.link); }},
        {"--verbose", nullptr, general, "show on stderr every byte received and sent",
         [](D &flag, Settings &s) { flag.on(s.verbose); }},
        {"--listen", "ADDRESS", general,
         "also serve the pty over TCP at ADDRESS (HOST:PORT,\n"
         "[IPV6]:PORT, or PORT on 127.0.0.1; port 0 takes a\n"
         "free one), one client at a time, as a serial device\n"
         "server does: the first line printed is then the name\n"
         "to open, socket://HOST:PORT. No authentication and no\n"
         "encryption: listen beyond loopback only where every\n"
         "host may reach the instrument",
         [](D &flag, Settings &s) { flag.listen_address(s.listen); }},
        {"--rfc2217", nullptr, general,
         "with --listen: speak Telnet with the COM port option\n"
         "(RFC 2217), opened as rfc2217://HOST:PORT",
         [](D &flag, Settings &s) { flag.on(s.rfc2217); }},

        {"--stray", "N", faults, "send N bytes (never 0x22) before each reply frame",
         [](D &flag, Settings &s) { flag.number(s.options.faults.stray_bytes, 0, UINT32_MAX); }},
        {"--delay", "MS", faults, "wait MS milliseconds before each reply",
         [](D &flag, Settings &s) { flag.number(s.options.faults.delay_ms, 0, UINT32_MAX); }},
        {"--truncate", "N", faults, "send only the first N bytes of each reply frame",
         [](D &flag, Settings &s) { flag.number(s.options.faults.truncate_to, 0, INT32_MAX); }},
        {"--extra", "N", faults, "make each reply N data bytes longer than asked",
         [](D &flag, Settings &s) { flag.number(s.options.faults.extra_bytes, 0, UINT32_MAX); }},
        {"--no-reply", nullptr, faults, "answer nothing",
         [](D &flag, Settings &s) { flag.on(s.options.faults.no_reply); }},
        {"--hang-up", nullptr, faults, "send part of the first reply frame, then close the line",
         [](D &flag, Settings &s) { flag.on(s.options.faults.hang_up_mid_reply); }},

        {"--replay", "FILE", diagnostic,
         "answer as the instrument in FILE did: a recording made\n"
         "with --proxy, or a trace file the library wrote (its\n"
         "USB exchanges; with --serial, its block-mode ones)",
         [](D &flag, Settings &s) { flag.path(s.diagnostics.replay); }},
        {"--keep-delays", nullptr, diagnostic, "with --replay: wait before each reply as recorded",
         [](D &flag, Settings &s) { flag.on(s.diagnostics.keep_delays); }},
        {"--unmatched", "ANSWER", diagnostic,
         "with --replay, for a request FILE does not hold:\n"
         "silence (the default) or a status word N",
         [](D &flag, Settings &s) { flag.unmatched_answer(s.diagnostics.unmatched); }},
        {"--proxy", "DEVICE", diagnostic,
         "forward between the pty and the instrument on DEVICE,\n"
         "unchanged (with --serial: serial framing)",
         [](D &flag, Settings &s) { flag.path(s.diagnostics.proxy); }},
        {"--record", "FILE", diagnostic, "with --proxy: write every exchange to FILE",
         [](D &flag, Settings &s) { flag.path(s.diagnostics.record); }},
        {"--baud", "N", diagnostic,
         "with --proxy: DEVICE's baud rate, one the transports\n"
         "offer (default 115200)",
         [](D &flag, Settings &s) { flag.baud_rate(s.diagnostics.baud); }},
    };
    return table;
}

} // namespace zelmic::sim
