#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace zelmic::platform {

void delete_file(const FilePath &path) noexcept { (void)DeleteFileW(path.units); }

bool append_line(const FilePath &path, const char *line, std::size_t length) noexcept
{
    // FILE_APPEND_DATA without FILE_WRITE_DATA makes every write land at the
    // end of the file, even when another process appends at the same time.
    // Sharing everything keeps a viewer, another process of the application
    // or the next ZELMICSPI_StartLogging (which deletes the file) from failing.
    constexpr DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // A link in our file's place is opened itself, never its target, and then
    // refused: a service's temporary directory is shared with every user, who
    // must not be able to send the trace into a file of their choosing.
    HANDLE file = CreateFileW(path.units, access, sharing, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(file);
        return false;
    }
    DWORD written = 0;
    // One write per line, so that concurrent appenders never split a line;
    // only a line longer than any the trace makes goes out in two.
    char whole[512];
    if (length + 2 <= sizeof whole) {
        std::memcpy(whole, line, length);
        whole[length] = '\r';
        whole[length + 1] = '\n';
        (void)WriteFile(file, whole, static_cast<DWORD>(length + 2), &written, nullptr);
    } else {
        (void)WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
        (void)WriteFile(file, "\r\n", 2, &written, nullptr);
    }
    CloseHandle(file);
    return true;
}

} // namespace zelmic::platform
