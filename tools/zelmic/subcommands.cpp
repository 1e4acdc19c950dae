/*
 * Holds the fixed table that ties a subcommand's words to its help, to the function declaring its
 * arguments and to the one sending its calls. The table is built on the first call of
 * subcommands() and then only read. A caller walks it whole, or uses subcommand_of() to go from a
 * parsed action back to its entry. Entries come in three kinds: families that only group words,
 * subcommands with a run function for an open handle, and those whose run is null because they
 * don't work through a handle the caller opened.
 */
#include "subcommands.h"

#include <stdexcept>

#include "families/families.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

// Shared by read and raw, which expect data back. read-write passes 0 instead, since its reply is
// a status word unless a capacity is asked for.
constexpr std::uint32_t default_reply_size = 256;
constexpr std::uint32_t default_box_capacity = 16;

// The readings, which --interval and --count repeat.
void polled(Arguments &arguments) { arguments.polling(); }

// The empty action keeps a family out of subcommand_of(), as an empty optional never equals an
// Action. run_alone isn't listed, so it takes its null default.
Subcommand family(const char *path, const char *help) { return {path, help, std::nullopt, nullptr, nullptr, Identity::not_first}; }

} // namespace

const std::vector<Subcommand> &subcommands()
{
    // A function-local static is initialised once, even with several threads calling, and the
    // const vector never reallocates, so references to its entries stay valid until static
    // destruction at exit. The generic lambdas must stay without captures: only then do they
    // convert to the plain function pointers of Subcommand, whose signatures settle what each auto
    // stands for.
    static const std::vector<Subcommand> table = {
        {"demo",
         "identify, read the settings, write a changed one, read it back, restore it, list the boxes, show the trace",
         Action::demo, nullptr,
         [](auto handle, auto &, auto &report) { demo(handle, report); }, Identity::not_first},
        {"identify", "ident and serial number of the instrument", Action::identify, polled,
         [](auto handle, auto &, auto &report) { identify(handle, report); }, Identity::not_first},
        {"box-serial", "serial number of the box (QUENVO_SERIAL)", Action::box_serial, polled,
         [](auto handle, auto &, auto &report) { read_box_serial(handle, report); }, Identity::first},

        family("no2", "the NO2 addition (QUENVO_NO2_ADDITION), a 7-byte record"),
        {"no2 get", "read the NO2 addition", Action::no2_get, polled,
         [](auto handle, auto &args, auto &report) { read_record(handle, args.action, report); }, Identity::first},
        {"no2 set", "write the NO2 addition", Action::no2_set, [](Arguments &a) { a.record(); },
         [](auto handle, auto &args, auto &report) { write_record(handle, args.action, args.bytes, report); },
         Identity::first},

        family("o2ref", "the O2 reference (QUENVO_O2REF), a 7-byte record"),
        {"o2ref get", "read the O2 reference", Action::o2ref_get, polled,
         [](auto handle, auto &args, auto &report) { read_record(handle, args.action, report); }, Identity::first},
        {"o2ref set", "write the O2 reference", Action::o2ref_set, [](Arguments &a) { a.record(); },
         [](auto handle, auto &args, auto &report) { write_record(handle, args.action, args.bytes, report); },
         Identity::first},

        {"boxes", "list the boxes (QUENVO_LIST_BOX)", Action::boxes,
         [](Arguments &a) {
             a.capacity(default_box_capacity, ZELMICSPI_MAX_BOX_CAPACITY);
             a.polling();
         },
         [](auto handle, auto &args, auto &report) { list_boxes(handle, args.capacity, report); }, Identity::first},

        {"read", "read a command's data (SimpleRead)", Action::read,
         [](Arguments &a) {
             a.code();
             a.size(default_reply_size, "reply capacity in bytes");
             a.polling();
         },
         generic_read, Identity::first},
        {"write", "write a command's data; the reply is a status word (SimpleWrite)", Action::write,
         [](Arguments &a) {
             a.code();
             a.data("the data");
         },
         generic_write, Identity::first},
        {"read-write", "send a command with optional data and flag (SimpleReadWrite)", Action::read_write,
         [](Arguments &a) {
             a.code();
             a.data("the data");
             a.write_flag();
             a.size(0, "reply capacity in bytes; 0: the reply is a status word");
         },
         generic_read_write, Identity::first},
        {"call", "invoke a command and show its 32-bit result (ZELMICSPI_CallMethod)", Action::call,
         [](Arguments &a) {
             a.code();
             a.data("the data");
         },
         generic_call, Identity::first},

        // raw sends no command request, so it is the one that needs no identity.
        {"raw", "exchange raw request bytes (ZELMICSPI_TransceiveData)", Action::raw,
         [](Arguments &a) {
             a.request();
             a.size(default_reply_size, "reply capacity in bytes");
         },
         raw_exchange, Identity::not_first},

        // Reads a trace file: no instrument, so no connection.
        {"trace", "read a trace file as exchanges, one row each", Action::trace,
         [](Arguments &a) { a.trace_file(); }, nullptr, Identity::not_first, read_trace},
        // Its lines' subcommands over one connection: run by the tool itself.
        {"batch", "run the subcommands of a file (or -: stdin), one per line, over one connection", Action::batch,
         [](Arguments &a) { a.batch_file(); }, nullptr, Identity::not_first},
        // Asks the system, not the instrument.
        {"ports", "the serial devices present, marked busy where another program holds one", Action::ports, nullptr,
         nullptr, Identity::not_first, list_ports},
    };
    return table;
}

// The entry may hold null pointers that a caller must test before calling: trace and ports have no
// run but a run_alone, batch has neither, and demo has no arguments function.
const Subcommand &subcommand_of(Action action)
{
    for (const Subcommand &subcommand : subcommands()) {
        // The first match wins, so an Action used in two entries would leave the later one
        // unreachable. For no2_get the scan passes demo, identify, box-serial and the no2 family,
        // whose action is empty, and stops at "no2 get".
        if (subcommand.action == action)
            return subcommand;
    }
    // Reached only when an Action has no entry in the table, which is a mistake in the program and
    // not in the user's input, hence logic_error.
    throw std::logic_error("no subcommand runs this action");
}

} // namespace zelmic::tool
