// The library's trace file, for --log and --trace.
//
// The library writes its trace file in the temporary directory and deletes
// it when logging starts. With --log the tool uses that file and leaves it
// for the user. With --trace alone it points the library at a private
// directory instead: runs side by side (a test suite, a host application
// logging at the same time) would otherwise delete and interleave each
// other's lines in the one shared file.
#pragma once

#include <string>
#include <vector>

namespace zelmic::tool {

class TraceCapture {
public:
    // Starts logging when keep_file or capture is set; otherwise does nothing.
    // Throws std::runtime_error when the private directory can't be made.
    TraceCapture(bool keep_file, bool capture);
    ~TraceCapture(); // removes the private directory, if one was made
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    const std::string &path() const { return path_; }
    // Whether the trace file can be written: the library appends each line
    // on its own and says nothing when it can't. Creates the file, empty.
    bool file_writable() const;
    // The lines written so far, without their line ends or trailing spaces.
    std::vector<std::string> lines() const;

private:
    std::string path_;
    std::string private_directory_;
};

// Where the library puts its trace file for the current environment.
std::string library_trace_path();

} // namespace zelmic::tool
