/*
 * Answers the trace capture's questions through POSIX calls, with TMPDIR as the state that links
 * them. Both the library's path rule and the private directory's parent depend on that variable,
 * so start_logging_in() changes it for a moment, starts logging, works out the path and restores
 * it. remove_private() later undoes what make_private_directory() and the library left on disk.
 */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "platform/platform.h"
#include "trace_files.h"
#include "zelmicspi.h"

namespace zelmic::tool::trace_files {

std::string temp_directory()
{
    // A TMPDIR that is set but empty counts as unset.
    const char *tmpdir = std::getenv("TMPDIR");
    std::string directory = (tmpdir != nullptr && tmpdir[0] != '\0') ? tmpdir : "/tmp";
    // Stops at one character so that a root survives: "/var/tmp//" becomes "/var/tmp", and "//"
    // becomes "/".
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

std::optional<std::string> library_file_path()
{
    platform::FilePath path;
    if (!platform::temp_file_path(ZELMICSPI_TRACE_FILE_NAME, path))
        return std::nullopt;
    return std::string(path.units);
}

bool library_can_write(const std::string &file)
{
    struct stat status {};
    // lstat looks at the name itself, so a symbolic link fails S_ISREG even when its target is a
    // regular file.
    if (::lstat(file.c_str(), &status) == 0)
        return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && ::access(file.c_str(), W_OK) == 0;
    if (errno != ENOENT)
        return false;
    const std::string::size_type slash = file.rfind('/');
    // "trace" gives ".", "/trace" gives "/", and "/tmp/trace" gives "/tmp".
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           ::access(directory.c_str(), W_OK | X_OK) == 0;
}

std::string make_private_directory()
{
    const std::string parent = temp_directory();
    std::string pattern = (parent == "/" ? "" : parent) + "/zelmic-trace-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("can't make a directory for the trace in " + parent);
    return pattern;
}

std::optional<std::string> start_logging_in(const std::string &directory)
{
    const char *old = std::getenv("TMPDIR");
    // Copied, because setenv may invalidate the pointer getenv returned.
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", directory.c_str(), 1);
    ZELMICSPI_StartLogging();
    // Must come before TMPDIR is restored, or it would give the path in the shared directory.
    std::optional<std::string> file = library_file_path();
    if (saved)
        ::setenv("TMPDIR", saved->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    return file;
}

void remove_private(const std::optional<std::string> &file, const std::string &directory)
{
    // The file goes first, since rmdir removes only an empty directory.
    if (file)
        ::unlink(file->c_str());
    ::rmdir(directory.c_str());
}

} // namespace zelmic::tool::trace_files
