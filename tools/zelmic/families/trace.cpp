/*
 * Turns a trace file into entries and hands them to one sink, which prints each as a row or a JSON
 * line, or collects it for the summary. The sink serves both ways of reading: following a growing
 * file, or reading it once to its end.
 */
#include "families.h"

#include <stdexcept>
#include <vector>

#include "errors.h"
#include "input_file.h"
#include "trace_capture.h"
#include "trace_reader/reader.h"
#include "trace_reader/render.h"
#include "trace_reader/summary.h"

namespace zelmic::tool {

int read_trace(const Invocation &invocation, std::ostream &out, std::ostream &err)
{
    namespace tr = trace_reader;
    const CommandArgs &args = invocation.command;
    const bool json = invocation.output.json;
    const std::string path = args.file.empty() ? library_trace_path() : args.file;

    tr::Summary summary;
    // Captures by reference, so the summary and the arguments must outlive both readers below.
    const tr::Assembler::Sink print = [&](const tr::Entry &entry) {
        if (args.summary) {
            summary.add(entry);
            return;
        }
        if (json)
            out << tr::json_object(entry).dump() << '\n';
        else
            out << tr::text_row(entry) << '\n';
        // Someone is watching a follow as it goes.
        if (args.follow)
            out.flush();
    };
    if (args.follow) {
        err << "zelmic: following " << path << " (interrupt to stop)\n";
        try {
            tr::follow_file(path, print);
        } catch (const std::runtime_error &e) {
            err << "zelmic: can't read the trace file " << path << ": " << e.what() << '\n';
            return exit_failure;
        }
        return exit_ok;
    }
    try {
        InputFile in(path, "the trace file");
        tr::Reader reader(print);
        // Chunks of 65536 bytes are cut without regard to line ends; finish() then tells the
        // reader that no more will come.
        std::vector<char> chunk(1 << 16);
        while (const std::size_t got = in.read(chunk.data(), chunk.size()))
            reader.feed(chunk.data(), got);
        reader.finish();
    } catch (const InputError &e) {
        // Entries already printed stay on the output, but a summary is not printed.
        err << "zelmic: " << e.what() << '\n';
        return exit_failure;
    }
    // dump ends without a newline, so one is added.
    if (args.summary)
        out << (json ? summary.json().dump(2) + "\n" : summary.text());
    return exit_ok;
}

} // namespace zelmic::tool
