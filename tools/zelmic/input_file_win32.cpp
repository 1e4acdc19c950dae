#include <errno.h>
#include <stdio.h>

#include <filesystem>

#include "input_file.h"

namespace zelmic::tool {

// A narrow name would be taken in the ANSI code page.
std::FILE *open_for_reading(const std::string &path)
{
    std::filesystem::path wide;
    try {
        wide = std::filesystem::u8path(path);
    } catch (const std::exception &) {
        errno = EINVAL; // not UTF-8: no file has that name
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"rb");
}

} // namespace zelmic::tool
