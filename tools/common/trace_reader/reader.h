// A trace read whole, or followed as it grows.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <istream>
#include <string>

#include "assembler.h"
#include "lines.h"

namespace zelmic::trace_reader {

// Bytes in, entries out.
class Reader {
public:
    explicit Reader(Assembler::Sink sink);
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    void feed(const char *data, std::size_t length);
    void finish(); // the input has ended
    void idle();   // no input for a while

private:
    Assembler assembler_;
    LineSplitter splitter_;
};

// Reads in until it ends. Throws std::runtime_error when a read fails
// (in goes bad): a stream takes that for the end too.
void read_stream(std::istream &in, const Assembler::Sink &sink);

struct FollowHooks {
    // Called when the file has nothing new; returns after a while. The
    // default sleeps a fifth of a second: a trace grows by whole lines, and
    // the file is opened afresh each time, so nothing here needs the
    // system's change notifications.
    std::function<void()> wait;
    // Asked before each look at the file; true ends the following.
    std::function<bool()> stop;
};

// Reads the file as tail -f does, until hooks.stop says so (never, by
// default). The file is opened for each look and closed again, so the
// library can still delete it when logging starts again: then a restart
// entry goes out and reading starts again from the top. A file that is not
// there yet is waited for; one that is there but can't be read (a
// directory) throws std::runtime_error.
void follow_file(const std::string &path, const Assembler::Sink &sink, FollowHooks hooks = {});

} // namespace zelmic::trace_reader
