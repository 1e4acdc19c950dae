// A file read in pieces to its end. A stream takes a read error (a
// directory, a failing disk) for the end of its input, and a tool that then
// does nothing and exits 0 hides the failure: here only the end is the end,
// and an error throws with its reason.
#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zelmic::tool {

// A file that could not be opened or read; the message names it and says why.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputFile {
public:
    // path is UTF-8; "-" is stdin. what names the file in messages ("the
    // batch file"). Throws InputError "can't open WHAT PATH: reason".
    InputFile(const std::string &path, const std::string &what);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Up to size bytes, and 0 only at the end. Throws InputError "can't read
    // WHAT PATH: reason".
    std::size_t read(char *data, std::size_t size);

    // The path, or "stdin".
    const std::string &name() const { return name_; }

private:
    std::FILE *file_;
    bool owned_;
    std::string name_;
    std::string what_;
    int error_ = 0; // the errno of a read that failed after it delivered some bytes
};

// Opens a UTF-8 path for reading in binary mode, or returns nullptr with
// errno set; the build picks input_file_posix.cpp or input_file_win32.cpp.
std::FILE *open_for_reading(const std::string &path);

} // namespace zelmic::tool
