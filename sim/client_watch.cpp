#include "client_watch.h"

#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

namespace zelmic::sim {

int watch_client(const std::string &path)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::inotify_add_watch(fd, path.c_str(), IN_OPEN) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool client_opened(int watch_fd)
{
    bool any = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = ::read(watch_fd, events, sizeof events);
        if (got > 0) {
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return any;
    }
}

} // namespace zelmic::sim
