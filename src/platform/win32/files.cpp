#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace zelmic::platform {

void delete_file(const FilePath &path) noexcept { (void)DeleteFileW(path.units); }

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~FileHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    HANDLE get() const noexcept { return handle_; }

private:
    HANDLE handle_;
};

// A service's temporary directory is shared with every user, who must not be
// able to send the trace into a file of their choosing: a link in our file's
// place (a reparse point, or a hard link's second name) is refused, as is
// anything that is not a file on a disk. The owner is not compared: that
// would take the security API for every line, and an elevated process's
// files belong to the Administrators group, not to its user, so a plain
// comparison would refuse our own file.
bool is_our_own_file(HANDLE file) noexcept
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
           info.nNumberOfLinks == 1;
}

} // namespace

FileEnd append_line(const FilePath &path, const char *line, std::size_t length, bool break_first) noexcept
{
    // FILE_APPEND_DATA without FILE_WRITE_DATA makes every write land at the
    // end of the file, even when another process appends at the same time.
    // Sharing everything keeps a viewer, another process of the application
    // or the next ZELMICSPI_StartLogging (which deletes the file) from failing.
    // A reparse point in our file's place is opened itself, never its target.
    // The handle is not inherited (no security attributes), so a process the
    // host starts never holds it.
    constexpr DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    FileHandle file(CreateFileW(path.units, access, sharing, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE || !is_our_own_file(file.get()))
        return FileEnd::unchanged;
    if (length > append_line_capacity)
        length = append_line_capacity;
    // One write per line, so that concurrent appenders never split a line.
    char whole[2 + append_line_capacity + 2];
    std::size_t total = 0;
    if (break_first) {
        whole[total++] = '\r';
        whole[total++] = '\n';
    }
    std::memcpy(whole + total, line, length);
    total += length;
    whole[total++] = '\r';
    whole[total++] = '\n';
    // A failed write (a full disk) may still have written part of it: the
    // count tells.
    DWORD written = 0;
    (void)WriteFile(file.get(), whole, static_cast<DWORD>(total), &written, nullptr);
    if (written == 0)
        return FileEnd::unchanged;
    if (written == total || (break_first && written == 2))
        return FileEnd::line_break;
    return FileEnd::cut;
}

} // namespace zelmic::platform
