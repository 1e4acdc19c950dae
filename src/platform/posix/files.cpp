#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"
#include "platform/posix/utf.h"

namespace zelmic::platform {

void temp_directory(utf16 *buffer, std::size_t capacity) noexcept
{
    if (capacity == 0)
        return;
    buffer[0] = 0;
    try {
        const char *tmpdir = std::getenv("TMPDIR");
        std::string directory = (tmpdir != nullptr && tmpdir[0] != '\0') ? tmpdir : "/tmp";
        while (directory.size() > 1 && directory.back() == '/')
            directory.pop_back();
        if (directory != "/")
            directory.push_back('/');
        to_utf16(directory.c_str(), buffer, capacity);
    } catch (const std::bad_alloc &) {
        // Reported like any other failure to learn the path: an empty one.
    }
}

void delete_file(const utf16 *path) noexcept
{
    try {
        ::unlink(to_utf8(path).c_str());
    } catch (const std::bad_alloc &) {
    }
}

bool append_line(const utf16 *path, const char *line, std::size_t length) noexcept
{
    std::string native;
    try {
        native = to_utf8(path);
    } catch (const std::bad_alloc &) {
        return false;
    }
    // The temporary directory is shared between users: never follow a link
    // planted under our file name, and keep the trace private to its owner.
    int fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char line_break[2] = {'\r', '\n'};
    iovec parts[2] = {{const_cast<char *>(line), length}, {const_cast<char *>(line_break), sizeof line_break}};
    // One writev per line, so that lines from concurrent processes appending
    // to the same file do not interleave within a line.
    ssize_t written;
    do {
        written = ::writev(fd, parts, 2);
    } while (written < 0 && errno == EINTR);
    ::close(fd);
    return true;
}

} // namespace zelmic::platform
