#include "families.h"

#include <filesystem>
#include <fstream>

#include "errors.h"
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
        tr::follow_file(path, print);
        return exit_ok;
    }
    // The path is UTF-8; on Windows a narrow name would be taken in the ANSI
    // code page.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) {
        err << "zelmic: can't read the trace file " << path << '\n';
        return exit_failure;
    }
    tr::read_stream(in, print);
    if (args.summary)
        out << (json ? summary.json().dump(2) + "\n" : summary.text());
    return exit_ok;
}

} // namespace zelmic::tool
