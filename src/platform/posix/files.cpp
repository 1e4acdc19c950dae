#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "unique_fd.h"

namespace zelmic::platform {

void delete_file(const FilePath &path) noexcept { ::unlink(path.units); }

namespace {

// The temporary directory is shared between users, and any of them may put
// something under our file's name before we create it, or again right after
// ZELMICSPI_StartLogging deletes it: their own file (which would receive the
// whole trace), a hard link to a file of ours (which the trace would append
// to), a FIFO. Only a regular file of our user's with no other name is the
// trace file. Nothing is ever written to anything else, which is also why no
// write here can raise SIGPIPE (a FIFO whose reader went away) in the host.
bool is_our_own_file(int fd) noexcept
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

} // namespace

FileEnd append_line(const FilePath &path, const char *line, std::size_t length, bool break_first) noexcept
{
    // Never follow a symbolic link planted under our name; never block in
    // the open (of a FIFO without a reader, which would hold the trace lock,
    // and with it every call that traces, for good); never pass the
    // descriptor to a program the host execs; keep the trace private.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd file(::open(path.units, flags, 0600));
    if (file.get() < 0 || !is_our_own_file(file.get()))
        return FileEnd::unchanged;
    static const char line_break[2] = {'\r', '\n'};
    iovec parts[3] = {{const_cast<char *>(line_break), sizeof line_break},
                      {const_cast<char *>(line), length},
                      {const_cast<char *>(line_break), sizeof line_break}};
    const int first = break_first ? 0 : 1;
    const std::size_t total = (break_first ? sizeof line_break : 0) + length + sizeof line_break;
    // One writev per line, so that lines from concurrent processes appending
    // to the same file do not interleave within a line.
    ssize_t written;
    do {
        written = ::writev(file.get(), parts + first, 3 - first);
    } while (written < 0 && errno == EINTR);
    if (written <= 0)
        return FileEnd::unchanged;
    const auto count = static_cast<std::size_t>(written);
    if (count == total || (break_first && count == sizeof line_break))
        return FileEnd::line_break;
    return FileEnd::cut;
}

} // namespace zelmic::platform
