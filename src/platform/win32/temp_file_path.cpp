// Where the trace file goes. A file of its own, so that the tool compiles
// the very same rule the library follows (src/CMakeLists.txt) and never
// names a file the library would not write.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace zelmic::platform {

bool temp_file_path(const char *name, FilePath &path) noexcept
{
    path.units[0] = L'\0';
    // GetTempPathW writes nothing when the path does not fit, so it gets a
    // buffer that always fits (its answer is at most MAX_PATH + 1 characters,
    // the trailing separator included).
    wchar_t directory[MAX_PATH + 2];
    DWORD length = GetTempPathW(MAX_PATH + 2, directory);
    if (length == 0 || length >= MAX_PATH + 2)
        return false;
    std::size_t name_length = std::strlen(name);
    if (length + name_length + 1 > file_path_capacity)
        return false;
    std::memcpy(path.units, directory, length * sizeof(wchar_t));
    for (std::size_t i = 0; i <= name_length; ++i)
        path.units[length + i] = static_cast<unsigned char>(name[i]);
    return true;
}

} // namespace zelmic::platform
