#include "device_link.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zelmic::sim {

namespace {

// The link's target, or "" when path is not a symbolic link.
std::string link_target(const std::string &path)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0)
            return {};
        if (static_cast<std::size_t>(got) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(got));
        buffer.resize(buffer.size() * 2);
    }
}

bool before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// What a run killed before it could clean up leaves behind: a link to a pty
// that is gone, or to one made since, whose number the system gave again to
// whoever asked next (this run itself, or another program's terminal). The
// link then points at that pty, and a tool opening it would write into
// someone else's session. A pty made before the link may be another running
// simulator's, and its link is left alone.
bool stale_link(const std::string &path, const std::string &own_pty)
{
    const std::string target = link_target(path);
    if (target.rfind("/dev/pts/", 0) != 0)
        return false;
    if (target == own_pty)
        return true;
    struct stat link_status {};
    struct stat pty_status {};
    if (::lstat(path.c_str(), &link_status) != 0)
        return false;
    if (::stat(target.c_str(), &pty_status) != 0)
        return errno == ENOENT;
    return before(link_status.st_mtim, pty_status.st_ctim);
}

[[noreturn]] void refuse(const std::string &path, const std::string &why)
{
    throw std::runtime_error("zelmic-sim: --link " + path + ": " + why);
}

} // namespace

DeviceLink::DeviceLink(std::string path, std::string target) : path_(std::move(path)), target_(std::move(target))
{
    if (::symlink(target_.c_str(), path_.c_str()) == 0)
        return;
    if (errno != EEXIST)
        refuse(path_, std::strerror(errno));
    if (!stale_link(path_, target_))
        refuse(path_, "already exists, and is not a link left behind by a simulator that is gone; remove it or "
                      "choose another path");
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        refuse(path_, std::strerror(errno));
    // Another program may have put something there in the meantime: then
    // this fails with EEXIST, and that is left alone too.
    if (::symlink(target_.c_str(), path_.c_str()) != 0)
        refuse(path_, std::strerror(errno));
}

DeviceLink::~DeviceLink()
{
    if (link_target(path_) == target_)
        ::unlink(path_.c_str());
}

} // namespace zelmic::sim
