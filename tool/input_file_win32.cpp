#include <stdio.h>

#include <filesystem>

#include "input_file.h"

namespace zelmic::tool {

// A narrow name would be taken in the ANSI code page.
std::FILE *open_for_reading(const std::string &path)
{
    return _wfopen(std::filesystem::u8path(path).c_str(), L"rb");
}

} // namespace zelmic::tool
