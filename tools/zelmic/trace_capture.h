// The library's trace file, for --log and --trace.
//
// The library writes its trace file in the temporary directory and deletes
// it when logging starts. With --log the tool uses that file and leaves it
// for the user. With --trace alone it points the library at a private
// directory instead: runs side by side (a test suite, a host application
// logging at the same time) would otherwise delete and interleave each
// other's lines in the one shared file.
//
// The tool never creates the file nor opens it for writing: the library
// does, with its own care (a private mode, no link followed). The tool
// names it only where the library will write it.
#pragma once

#include <optional>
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

    // The trace file, when the library will write one: its rule gives a
    // path (the temporary directory's path is not too long) and the file
    // can be written there. None otherwise: the run goes on without it.
    const std::optional<std::string> &file() const { return file_; }
    // The path the library's rule gives, written or not; none when the
    // directory's path is too long for it.
    const std::optional<std::string> &path() const { return path_; }
    // The lines written so far, without their line ends or trailing spaces;
    // none without a file.
    std::vector<std::string> lines() const;

private:
    std::optional<std::string> path_;
    std::optional<std::string> file_;
    std::string private_directory_;
};

// Where the library puts its trace file for the current environment, by
// its own rule; empty when it keeps none (the directory's path is too long).
std::string library_trace_path();

} // namespace zelmic::tool
