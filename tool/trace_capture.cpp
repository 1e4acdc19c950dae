#include "trace_capture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

constexpr char trace_file_name[] = "zelmicLog.txt";

std::string temp_directory()
{
    const char *tmpdir = std::getenv("TMPDIR");
    std::string directory = (tmpdir != nullptr && tmpdir[0] != '\0') ? tmpdir : "/tmp";
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

std::string in_directory(const std::string &directory, const char *name)
{
    return directory == "/" ? "/" + std::string(name) : directory + "/" + name;
}

// Runs the library's StartLogging with TMPDIR pointing at directory, and
// puts TMPDIR back afterwards: the library reads it only at that moment.
void start_logging_in(const std::string &directory)
{
    const char *old = std::getenv("TMPDIR");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", directory.c_str(), 1);
    ZELMICSPI_StartLogging();
    if (saved)
        ::setenv("TMPDIR", saved->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

} // namespace

std::string library_trace_path() { return in_directory(temp_directory(), trace_file_name); }

TraceCapture::TraceCapture(bool keep_file, bool capture)
{
    if (keep_file) {
        ZELMICSPI_StartLogging();
        path_ = library_trace_path();
    } else if (capture) {
        std::string pattern = in_directory(temp_directory(), "zelmic-trace-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("can't make a directory for the trace in " + temp_directory());
        private_directory_ = pattern;
        start_logging_in(private_directory_);
        path_ = in_directory(private_directory_, trace_file_name);
    }
}

TraceCapture::~TraceCapture()
{
    if (private_directory_.empty())
        return;
    ::unlink(path_.c_str());
    ::rmdir(private_directory_.c_str());
}

std::vector<std::string> TraceCapture::lines() const
{
    std::vector<std::string> lines;
    if (path_.empty())
        return lines;
    std::ifstream file(path_, std::ios::binary);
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
