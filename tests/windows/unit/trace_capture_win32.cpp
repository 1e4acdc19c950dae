// The trace reader of the unit tests (tests/support/trace_capture.h) for
// Windows: the library finds its temporary directory through GetTempPathW,
// which reads TMP first, so TMP is what a capture points at its directory.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "trace_capture.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {
bool read_tmp(std::string &value)
{
    char buffer[32768];
    const DWORD length = GetEnvironmentVariableA("TMP", buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer)
        return false;
    value.assign(buffer, length);
    return true;
}

void point_tmp_at(const std::string &directory)
{
    if (!SetEnvironmentVariableA("TMP", directory.c_str()))
        throw std::runtime_error("SetEnvironmentVariable(TMP) failed");
}
} // namespace

TraceCapture::TraceCapture()
{
    had_tmpdir_ = read_tmp(saved_tmpdir_);
    const fs::path base = fs::temp_directory_path();
    static unsigned counter = 0;
    for (;;) {
        const fs::path candidate = base / ("zelmic-trace-" + std::to_string(GetCurrentProcessId()) + "-" +
                                           std::to_string(++counter));
        if (fs::create_directory(candidate)) {
            directory_ = candidate.string();
            break;
        }
    }
    point_tmp_at(directory_);
    ZELMICSPI_StartLogging();
}

TraceCapture::~TraceCapture()
{
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
    SetEnvironmentVariableA("TMP", had_tmpdir_ ? saved_tmpdir_.c_str() : nullptr);
}

void TraceCapture::restart()
{
    point_tmp_at(directory_);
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
        const std::size_t end = text.find("\r\n", start);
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
