/*
 * Answers the trace capture's questions through the wide Windows API, while the callers see only
 * UTF-8 strings. widen() and narrow() convert at each crossing, so paths outside the ANSI code
 * page survive. The TMP variable is the shared state: start_logging_in() points it at the private
 * directory, starts logging, works out the trace path and puts the old value back.
 */
#include <windows.h>

#include <optional>
#include <random>
#include <stdexcept>

#include "platform/platform.h"
#include "trace_files.h"
#include "zelmicspi.h"

namespace zelmic::tool::trace_files {

namespace {

std::wstring widen(const std::string &text)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call only measures and the second fills. As the length is passed explicitly, no
    // terminator is counted: the two UTF-8 bytes of "é" give a length of 1.
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string narrow(const std::wstring &wide)
{
    if (wide.empty())
        return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                        nullptr);
    return text;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Tells an unset variable (nullopt) from one set to an empty value, so that the caller can restore
// either state.
std::optional<std::wstring> environment(const wchar_t *name)
{
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    // The measuring call counts the terminator and the filling call doesn't: for C:\T size is 5
    // and length 4. A length not below size means the value grew between the calls and wasn't
    // copied, and the result is then empty.
    value.resize(length < size ? length : 0);
    return value;
}

std::string in_directory(const std::string &directory, const char *name)
{
    // A root such as "C:\" already ends in a separator, so none is added.
    if (!directory.empty() && is_separator(directory.back()))
        return directory + name;
    return directory + "\\" + name;
}

} // namespace

std::string temp_directory()
{
    wchar_t path[MAX_PATH + 2];
    DWORD length = GetTempPathW(MAX_PATH + 2, path);
    // When the buffer is too small, GetTempPathW returns the size it needs and not a length
    // written, so such a value must not be used to read path.
    if (length == 0 || length >= MAX_PATH + 2)
        throw std::runtime_error("can't find the temporary directory");
    std::string directory = narrow(std::wstring(path, length));
    // "C:\" keeps its separator: without it, it names a drive's current directory.
    while (directory.size() > 1 && is_separator(directory.back()) && directory[directory.size() - 2] != ':')
        directory.pop_back();
    return directory;
}

std::optional<std::string> library_file_path()
{
    platform::FilePath path;
    if (!platform::temp_file_path(ZELMICSPI_TRACE_FILE_NAME, path))
        return std::nullopt;
    return narrow(path.units);
}

bool library_can_write(const std::string &file)
{
    const std::wstring wide = widen(file);
    // For a symbolic link this gives the attributes of the link and not of its target, which is
    // how the reparse point test below can see it.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // The library refuses a link in the file's place, and can't append
        // to a directory or a read-only file.
        constexpr DWORD unusable = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
        return (attributes & unusable) == 0;
    }
    const DWORD error = GetLastError();
    // A missing directory reports ERROR_PATH_NOT_FOUND instead, so only a missing last name goes
    // on to the directory check.
    if (error != ERROR_FILE_NOT_FOUND)
        return false;
    const std::wstring::size_type separator = wide.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return false;
    // The separator is kept in the substring: for "C:\x" it asks about "C:\", where "C:" would
    // mean the drive's current directory.
    const DWORD directory = GetFileAttributesW(wide.substr(0, separator + 1).c_str());
    return directory != INVALID_FILE_ATTRIBUTES && (directory & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string make_private_directory()
{
    const std::string parent = temp_directory();
    std::random_device random;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    // CreateDirectoryW fails on a name that exists, as mkdtemp does, so a
    // name taken by another run (or planted) is never shared: try another.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "zelmic-trace-";
        for (int i = 0; i < 8; ++i)
            name.push_back("0123456789abcdef"[digit(random)]);
        std::string directory = in_directory(parent, name.c_str());
        if (CreateDirectoryW(widen(directory).c_str(), nullptr))
            return directory;
        // Only a taken name is worth another try. A missing parent or denied access would fail the
        // same way for every name, so the loop ends and the throw below reports it.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("can't make a directory for the trace in " + parent);
}

std::optional<std::string> start_logging_in(const std::string &directory)
{
    // GetTempPathW takes TMP before anything else.
    std::optional<std::wstring> saved = environment(L"TMP");
    SetEnvironmentVariableW(L"TMP", widen(directory).c_str());
    ZELMICSPI_StartLogging();
    // Worked out while TMP still names the private directory, as the path follows the environment
    // of the moment.
    std::optional<std::string> file = library_file_path();
    // A null value deletes the variable, which restores a TMP that wasn't set before.
    SetEnvironmentVariableW(L"TMP", saved ? saved->c_str() : nullptr);
    return file;
}

void remove_private(const std::optional<std::string> &file, const std::string &directory)
{
    // RemoveDirectoryW fails on a directory that isn't empty, so the file is deleted first.
    if (file)
        DeleteFileW(widen(*file).c_str());
    RemoveDirectoryW(widen(directory).c_str());
}

} // namespace zelmic::tool::trace_files
