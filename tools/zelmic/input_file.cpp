/*
 * Reads a file or stdin in pieces and turns stdio failures into InputError. The constructor opens
 * the stream, read drains it and holds back an error that came along with data, and the destructor
 * closes only a stream the constructor opened itself.
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>

namespace zelmic::tool {

namespace {

std::string reason(int error) { return error != 0 ? std::strerror(error) : "an input error"; }

} // namespace

InputFile::InputFile(const std::string &path, const std::string &what)
    : file_(nullptr), owned_(path != "-"), name_(owned_ ? path : "stdin"), what_(what)
{
    if (!owned_) {
        file_ = stdin;
        return;
    }
    // Cleared so that the message can't blame a stale errno; a zero left afterwards reads as "an
    // input error".
    errno = 0;
    file_ = open_for_reading(path);
    if (file_ == nullptr)
        throw InputError("can't open " + what_ + " " + name_ + ": " + reason(errno));
}

InputFile::~InputFile()
{
    // A constructor that threw never gets here, so an owned file_ isn't null.
    if (owned_)
        std::fclose(file_);
}

std::size_t InputFile::read(char *data, std::size_t size)
{
    if (error_ == 0 && !std::ferror(file_)) {
        errno = 0;
        const std::size_t got = std::fread(data, 1, size, file_);
        if (std::ferror(file_))
            error_ = errno;
        // What came before the error is the file's too: the error waits for
        // the next call.
        if (got > 0)
            return got;
    }
    if (error_ != 0 || std::ferror(file_))
        throw InputError("can't read " + what_ + " " + name_ + ": " + reason(error_));
    return 0;
}

} // namespace zelmic::tool
