#include <windows.h>

#include <optional>
#include <random>
#include <stdexcept>

#include "trace_files.h"
#include "zelmicspi.h"

namespace zelmic::tool::trace_files {

namespace {

std::wstring widen(const std::string &text)
{
    if (text.empty())
        return {};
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

std::optional<std::wstring> environment(const wchar_t *name)
{
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

} // namespace

std::string temp_directory()
{
    // The library's own source for the path (it appends the file name to
    // GetTempPathW's answer), so that --log names the file it writes.
    wchar_t path[MAX_PATH + 2];
    DWORD length = GetTempPathW(MAX_PATH + 2, path);
    if (length == 0 || length >= MAX_PATH + 2)
        throw std::runtime_error("can't find the temporary directory");
    std::string directory = narrow(std::wstring(path, length));
    // "C:\" keeps its separator: without it, it names a drive's current directory.
    while (directory.size() > 1 && is_separator(directory.back()) && directory[directory.size() - 2] != ':')
        directory.pop_back();
    return directory;
}

std::string in_directory(const std::string &directory, const char *name)
{
    if (!directory.empty() && is_separator(directory.back()))
        return directory + name;
    return directory + "\\" + name;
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
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("can't make a directory for the trace in " + parent);
}

void start_logging_in(const std::string &directory)
{
    // GetTempPathW takes TMP before anything else.
    std::optional<std::wstring> saved = environment(L"TMP");
    SetEnvironmentVariableW(L"TMP", widen(directory).c_str());
    ZELMICSPI_StartLogging();
    SetEnvironmentVariableW(L"TMP", saved ? saved->c_str() : nullptr);
}

void remove_private(const std::string &file, const std::string &directory)
{
    DeleteFileW(widen(file).c_str());
    RemoveDirectoryW(widen(directory).c_str());
}

} // namespace zelmic::tool::trace_files
