// --link PATH: a symbolic link with a name of the user's choosing to the
// pty, whose own path changes from one run to the next.
#pragma once

#include <string>

namespace zelmic::sim {

class DeviceLink {
public:
    // Creates path -> target. A link left behind by a run that could not
    // remove it (killed with SIGKILL) is replaced: one to a pty that is gone,
    // or to one made after the link. Anything else at path is left alone and
    // std::runtime_error thrown.
    DeviceLink(std::string path, std::string target);
    // Removes the link, unless something else has taken its place since.
    ~DeviceLink();
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

private:
    std::string path_;
    std::string target_;
};

} // namespace zelmic::sim
