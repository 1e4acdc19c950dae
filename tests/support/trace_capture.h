// Trace lines as the library wrote them: the trace file is started in a
// private temporary directory, and its lines are read back.
#pragma once

#include <string>
#include <vector>

#include "zelmicspi.h"

namespace testsupport {

class TraceCapture {
public:
    // Points TMPDIR at a fresh directory and starts the trace file there;
    // TMPDIR is restored and the directory removed afterwards.
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    const std::string &directory() const { return directory_; }
    std::string path() const { return directory_ + "/" ZELMICSPI_TRACE_FILE_NAME; }
    // The file's lines, without their CR LF; empty if there is no file.
    std::vector<std::string> lines() const;
    // The raw contents of the file.
    std::string contents() const;
    // Start the trace file afresh (drops the lines so far).
    void restart();
    // Point the library's temporary directory at directory and start the
    // trace file there.
    void start_in(const std::string &directory);

private:
    std::string directory_;
    std::string saved_tmpdir_;
    bool had_tmpdir_ = false;
};

// The last-line buffer as UTF-8 (ASCII lines only).
std::string last_line();

// Convert ASCII to the library's UTF-16 type.
std::basic_string<zelmicspi_char16> utf16(const std::string &ascii);

} // namespace testsupport
