#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace zelmic::platform {

// A POSIX path is bytes: the directory's name is taken exactly as the
// environment holds it, whatever its encoding, and never decoded.
bool temp_file_path(const char *name, FilePath &path) noexcept
{
    path.units[0] = '\0';
    const char *tmpdir = std::getenv("TMPDIR");
    const char *directory = (tmpdir != nullptr && tmpdir[0] != '\0') ? tmpdir : "/tmp";
    std::size_t length = std::strlen(directory);
    while (length > 1 && directory[length - 1] == '/')
        --length;
    bool root = length == 1 && directory[0] == '/';
    std::size_t separator = root ? 0 : 1;
    std::size_t name_length = std::strlen(name);
    if (length + separator + name_length + 1 > file_path_capacity)
        return false;
    char *out = path.units;
    std::memcpy(out, directory, length);
    out += length;
    if (!root)
        *out++ = '/';
    std::memcpy(out, name, name_length + 1);
    return true;
}

void delete_file(const FilePath &path) noexcept { ::unlink(path.units); }

bool append_line(const FilePath &path, const char *line, std::size_t length) noexcept
{
    // The temporary directory is shared between users: never follow a link
    // planted under our file name, and keep the trace private to its owner.
    int fd = ::open(path.units, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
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
