#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "serial_devices.h"
#include "unique_fd.h"
#include "usb_identity_sysfs.h"

namespace zelmic::tool::serial_devices {

namespace {

// The transports lock the line with flock, as do the other serial programs
// that lock; a lock held elsewhere is a program using the line.
bool locked_elsewhere(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

std::string name_cause(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "no such device; is it plugged in? (zelmic ports lists the serial devices)";
    case EACCES:
    case EPERM:
        return "permission denied: is the user in the dialout group?";
    case EBUSY:
        return "in use by another program";
    case ENXIO:
    case ENODEV:
        return "no device answers at this name";
    default:
        return std::strerror(error);
    }
}

std::vector<std::string> entries(const std::string &directory, const std::string &prefix)
{
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(directory.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != ".." && name.compare(0, prefix.size(), prefix) == 0)
                names.push_back(directory + "/" + name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::string open_failure_cause(const std::string &device)
{
    struct stat status {};
    if (::stat(device.c_str(), &status) != 0)
        return name_cause(errno);
    if (S_ISDIR(status.st_mode))
        return "not a serial device (a directory)";
    if (S_ISREG(status.st_mode))
        return "not a serial device (a regular file)";
    if (!S_ISCHR(status.st_mode))
        return "not a serial device";
    UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return name_cause(errno);
    if (!::isatty(fd.get()))
        return "not a serial device";
    termios settings{};
    if (::tcgetattr(fd.get(), &settings) != 0)
        return "no serial port answers at this device";
    if (locked_elsewhere(fd.get()))
        return "in use by another program";
    return "";
}

std::vector<Present> present(const std::string &root)
{
    const std::string base = root == "/" ? "" : root;
    const std::string device_directory = base + "/dev";
    // Stable names first, so that each device can show the ones that lead to it.
    std::map<std::string, std::vector<std::string>> aliases_of;
    for (const char *kind : {"/serial/by-id", "/serial/by-path"}) {
        for (const std::string &link : entries(device_directory + kind, "")) {
            char target[PATH_MAX];
            if (::realpath(link.c_str(), target) != nullptr)
                aliases_of[target].push_back(link);
        }
    }

    std::vector<Present> found;
    for (const char *prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        for (const std::string &path : entries(device_directory, prefix)) {
            UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
            const int error = fd.get() < 0 ? errno : 0;
            // Most ttyS names have no UART behind them: such a port opens but
            // does not take line settings. One we may not open is listed.
            termios settings{};
            if (fd.get() >= 0 && ::tcgetattr(fd.get(), &settings) != 0)
                continue;
            if (fd.get() < 0 && error != EACCES && error != EPERM && error != EBUSY)
                continue;
            Present port;
            port.path = path;
            port.busy = error == EBUSY || (fd.get() >= 0 && locked_elsewhere(fd.get()));
            char target[PATH_MAX];
            if (::realpath(path.c_str(), target) != nullptr) {
                if (auto aliases = aliases_of.find(target); aliases != aliases_of.end())
                    port.aliases = aliases->second;
            }
            port.usb = usb_identity(base + "/sys", path.substr(device_directory.size() + 1));
            found.push_back(std::move(port));
        }
    }
    return found;
}

std::vector<std::string> paths_matching(const std::string &pattern)
{
    std::vector<std::string> paths;
    glob_t matches{};
    if (::glob(pattern.c_str(), 0, nullptr, &matches) == 0) {
        for (std::size_t i = 0; i < matches.gl_pathc; ++i)
            paths.emplace_back(matches.gl_pathv[i]);
    }
    ::globfree(&matches);
    return paths;
}

} // namespace zelmic::tool::serial_devices
