// Runs the built programs the way a shell would: zelmic to completion with
// its output captured, zelmic-sim in the background until the test stops it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tooltest {

struct Outcome {
    int status = -1; // exit status; -1 if killed by a signal
    std::string out;
    std::string err;
};

// Runs program with args and TMPDIR set to tmpdir, and waits for it. A run
// that is still going after a minute is killed (status -1).
Outcome run_program(const std::string &program, const std::vector<std::string> &args, const std::string &tmpdir);

// As run_program, and once the program has written lines lines on stdout,
// sends it signal, as a user's Ctrl-C would (SIGINT).
Outcome run_program_until(const std::string &program, const std::vector<std::string> &args, const std::string &tmpdir,
                          std::size_t lines, int signal);

// A program running in the background, as a user watching its output runs
// it: its stdout read line by line as it comes, its stderr kept in a file.
class BackgroundProgram {
public:
    BackgroundProgram(const std::string &program, const std::vector<std::string> &args, const std::string &tmpdir);
    ~BackgroundProgram(); // kills it, if finish() was not called
    BackgroundProgram(const BackgroundProgram &) = delete;
    BackgroundProgram &operator=(const BackgroundProgram &) = delete;

    // The next line on stdout; false at its end, or when none came within
    // a minute.
    bool next_line(std::string &line);
    // Sends signal, waits for the program to end and returns how it ended,
    // with the stdout not yet read and all of stderr.
    Outcome finish(int signal);

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string err_path_;
    std::string pending_;
};

// A zelmic-sim process with the given flags; the constructor returns once
// the program has printed its device path.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string> &flags);
    ~SimProcess(); // stops it, if stop() was not called
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    const std::string &path() const { return path_; }
    // SIGTERM to this process only, then waits; returns its exit status.
    int stop();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string path_;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

} // namespace tooltest
