#include "trace_capture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TraceCapture::TraceCapture()
{
    if (const char *tmpdir = std::getenv("TMPDIR")) {
        had_tmpdir_ = true;
        saved_tmpdir_ = tmpdir;
    }
    std::string pattern = (fs::temp_directory_path() / "zelmic-trace-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    setenv("TMPDIR", directory_.c_str(), 1);
    ZELMICSPI_StartLogging();
}

TraceCapture::~TraceCapture()
{
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
    if (had_tmpdir_)
        setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

void TraceCapture::restart()
{
    setenv("TMPDIR", directory_.c_str(), 1);
    ZELMICSPI_StartLogging();
}

std::string TraceCapture::contents() const
{
    std::ifstream in(path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TraceCapture::lines() const
{
    std::vector<std::string> out;
    const std::string text = contents();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            throw std::runtime_error("trace file line without CR LF");
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

std::string last_line()
{
    zelmicspi_char16 buffer[512] = {};
    ZELMICSPI_GetLogLine(buffer, sizeof buffer);
    std::string out;
    for (std::size_t i = 0; buffer[i] != 0; ++i)
        out.push_back(static_cast<char>(buffer[i]));
    return out;
}

std::basic_string<zelmicspi_char16> utf16(const std::string &ascii)
{
    return std::basic_string<zelmicspi_char16>(ascii.begin(), ascii.end());
}

} // namespace testsupport
