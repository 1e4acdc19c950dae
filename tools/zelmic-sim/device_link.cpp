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

// A link to a pty that no longer exists: what a run killed before it could
// clean up leaves behind.
bool stale_link(const std::string &path)
{
    struct stat target {};
    return link_target(path).rfind("/dev/pts/", 0) == 0 && ::stat(path.c_str(), &target) != 0 && errno == ENOENT;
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
    if (!stale_link(path_))
        refuse(path_, "already exists, and is not a link to a pty that is gone; remove it or choose another path");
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
