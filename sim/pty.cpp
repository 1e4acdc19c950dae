#include "pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace zelmic::sim {

namespace {

[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("zelmic-sim: ") + what + ": " + std::strerror(errno));
}

void make_raw(int fd, const char *what)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        fail(what);
    // A line discipline that echoes or translates would corrupt binary
    // frames before the client has a chance to configure the port.
    ::cfmakeraw(&settings);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0)
        fail(what);
}

} // namespace

void close_fd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

Pty open_raw_pty()
{
    Pty pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0)
        fail("posix_openpt");
    try {
        if (::grantpt(pty.master) != 0)
            fail("grantpt");
        if (::unlockpt(pty.master) != 0)
            fail("unlockpt");
        char path[128];
        if (::ptsname_r(pty.master, path, sizeof path) != 0)
            fail("ptsname");
        // Held for the pty's whole life: without it, a client closing the
        // slave between two opens would hang up the master, and the raw
        // settings made here would be lost before the client's next open.
        pty.slave = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (pty.slave < 0)
            fail("open slave");
        make_raw(pty.slave, "tcsetattr");
        // Writes must never block the serving thread past a stop request.
        const int flags = ::fcntl(pty.master, F_GETFL);
        if (flags < 0 || ::fcntl(pty.master, F_SETFL, flags | O_NONBLOCK) != 0)
            fail("fcntl");
        pty.path = path;
    } catch (...) {
        close_fd(pty.slave);
        close_fd(pty.master);
        throw;
    }
    return pty;
}

} // namespace zelmic::sim
