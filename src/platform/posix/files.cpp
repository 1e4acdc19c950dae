#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace zelmic::platform {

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
