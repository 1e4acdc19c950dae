// The trace reader's directory on POSIX: the library takes its temporary
// directory from TMPDIR, so TMPDIR is what a capture points at its directory.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "trace_capture.h"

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

void TraceCapture::restart() { start_in(directory_); }

void TraceCapture::start_in(const std::string &directory)
{
    setenv("TMPDIR", directory.c_str(), 1);
    ZELMICSPI_StartLogging();
}

} // namespace testsupport
