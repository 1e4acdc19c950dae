// The trace reader's directory on Windows (the reading itself is
// tests/support/trace_capture.cpp): the library finds its temporary directory through GetTempPathW,
// which reads TMP first, so TMP is what a capture points at its directory.
#include <windows.h>

#include <filesystem>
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

void TraceCapture::restart() { start_in(directory_); }

void TraceCapture::start_in(const std::string &directory)
{
    point_tmp_at(directory);
    ZELMICSPI_StartLogging();
}

} // namespace testsupport
