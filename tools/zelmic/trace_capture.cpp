#include "trace_capture.h"

#include <filesystem>
#include <fstream>

#include "trace_files.h"
#include "zelmicspi.h"

namespace zelmic::tool {

std::string library_trace_path() { return trace_files::library_file_path().value_or(""); }

TraceCapture::TraceCapture(bool keep_file, bool capture)
{
    if (keep_file) {
        ZELMICSPI_StartLogging();
        path_ = trace_files::library_file_path();
    } else if (capture) {
        private_directory_ = trace_files::make_private_directory();
        path_ = trace_files::start_logging_in(private_directory_);
    }
    if (path_ && trace_files::library_can_write(*path_))
        file_ = path_;
}

TraceCapture::~TraceCapture()
{
    if (!private_directory_.empty())
        trace_files::remove_private(path_, private_directory_);
}

std::vector<std::string> TraceCapture::lines() const
{
    std::vector<std::string> lines;
    if (!file_)
        return lines;
    // The path is UTF-8 on Windows, where a narrow name would be taken in
    // the ANSI code page; bytes elsewhere, as u8path leaves them.
    std::ifstream file(std::filesystem::u8path(*file_), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        // Lines end in CR LF, and byte lines in a space after the last byte.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace zelmic::tool
