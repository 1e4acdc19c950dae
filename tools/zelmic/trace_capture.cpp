#include "trace_capture.h"

#include <filesystem>
#include <fstream>

#include "trace_files.h"
#include "zelmicspi.h"

namespace zelmic::tool {

std::string library_trace_path()
{
    return trace_files::in_directory(trace_files::temp_directory(), ZELMICSPI_TRACE_FILE_NAME);
}

TraceCapture::TraceCapture(bool keep_file, bool capture)
{
    if (keep_file) {
        ZELMICSPI_StartLogging();
        path_ = library_trace_path();
    } else if (capture) {
        private_directory_ = trace_files::make_private_directory();
        trace_files::start_logging_in(private_directory_);
        path_ = trace_files::in_directory(private_directory_, ZELMICSPI_TRACE_FILE_NAME);
    }
}

TraceCapture::~TraceCapture()
{
    if (!private_directory_.empty())
        trace_files::remove_private(path_, private_directory_);
}

bool TraceCapture::file_writable() const
{
    std::ofstream file(std::filesystem::u8path(path_), std::ios::binary | std::ios::app);
    return file.is_open();
}

std::vector<std::string> TraceCapture::lines() const
{
    std::vector<std::string> lines;
    if (path_.empty())
        return lines;
    // The path is UTF-8; on Windows a narrow name would be taken in the ANSI
    // code page.
    std::ifstream file(std::filesystem::u8path(path_), std::ios::binary);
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
