#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "trace_files.h"
#include "zelmicspi.h"

namespace zelmic::tool::trace_files {

std::string temp_directory()
{
    const char *tmpdir = std::getenv("TMPDIR");
    std::string directory = (tmpdir != nullptr && tmpdir[0] != '\0') ? tmpdir : "/tmp";
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

std::string in_directory(const std::string &directory, const char *name)
{
    return directory == "/" ? "/" + std::string(name) : directory + "/" + name;
}

std::string make_private_directory()
{
    std::string pattern = in_directory(temp_directory(), "zelmic-trace-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("can't make a directory for the trace in " + temp_directory());
    return pattern;
}

void start_logging_in(const std::string &directory)
{
    const char *old = std::getenv("TMPDIR");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", directory.c_str(), 1);
    ZELMICSPI_StartLogging();
    if (saved)
        ::setenv("TMPDIR", saved->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

void remove_private(const std::string &file, const std::string &directory)
{
    ::unlink(file.c_str());
    ::rmdir(directory.c_str());
}

} // namespace zelmic::tool::trace_files
