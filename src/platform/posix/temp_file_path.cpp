// Where the trace file goes. A file of its own, so that the tool compiles
// the very same rule the library follows (src/CMakeLists.txt) and never
// names a file the library would not write.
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

} // namespace zelmic::platform
