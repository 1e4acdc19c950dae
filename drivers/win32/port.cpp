// The port on Windows: a COM port opened for overlapped I/O.
//
// Overlapped, because the transports read and write one port from two
// threads at once, and Windows runs the I/O of a synchronous handle one
// request at a time: a read waiting for a reply would hold back the write of
// the request that is to provoke it.
#include "port.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "baud_rates.h"
#include "quenvo.h"

namespace quenvo {

std::uint64_t monotonic_ms() noexcept { return GetTickCount64(); }

// Windows has no fork(): a new process inherits no thread's locks.
void on_fork(void (*)(), void (*)(), void (*)()) noexcept {}

namespace {

// "COM3" names a DOS device that only the first nine ports have; the device
// namespace form reaches every port, so it is what we always open.
bool device_path(const char *device, std::wstring &path)
{
    std::string name = device;
    if (name.rfind("\\\\", 0) != 0)
        name = "\\\\.\\" + name;
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.c_str(), -1, nullptr, 0);
    if (units <= 0)
        return false;
    path.assign(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.c_str(), -1, path.data(), units) != units)
        return false;
    path.resize(static_cast<std::size_t>(units - 1));
    return true;
}

// Milliseconds left until the deadline, 0 once it has passed. Capped far
// below INFINITE, which Windows would take as no time-out at all, so that the
// grace below can be added.
DWORD remaining_ms(std::uint64_t deadline)
{
    const std::uint64_t now = monotonic_ms();
    if (now >= deadline)
        return 0;
    return static_cast<DWORD>(std::min<std::uint64_t>(deadline - now, 0x7FFFFFFF));
}

// The driver ends a read at its COMMTIMEOUTS deadline, or at once when the
// bytes asked for are there; this is only how much later we stop waiting for
// one that does not, and cancel it.
constexpr DWORD driver_grace_ms = 250;

class Win32Port final : public Port {
public:
    Win32Port(HANDLE handle, HANDLE read_event, HANDLE write_event)
        : handle_(handle), read_event_(read_event), write_event_(write_event)
    {
    }
    ~Win32Port() override
    {
        CloseHandle(handle_);
        CloseHandle(read_event_);
        CloseHandle(write_event_);
    }
    Win32Port(const Win32Port &) = delete;
    Win32Port &operator=(const Win32Port &) = delete;

    std::int32_t write_some(const std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                            std::size_t &written) override
    {
        written = 0;
        OVERLAPPED request{};
        request.hEvent = write_event_;
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(length, MAXDWORD));
        // Writes carry no COMMTIMEOUTS: the deadline is kept here, and a
        // cancelled write still reports the bytes the driver took.
        if (!WriteFile(handle_, data, count, nullptr, &request) && GetLastError() != ERROR_IO_PENDING)
            return QUENVO_ERR_IO;
        return complete(request, remaining_ms(deadline), written);
    }

    std::int32_t read_some(std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                           std::size_t &got) override
    {
        got = 0;
        // What is queued already is read at once. Otherwise one byte is
        // waited for, with the deadline as the read's total time-out, and
        // then what came with it. The mode that does both in one read
        // (ReadIntervalTimeout and ReadTotalTimeoutMultiplier MAXDWORD) is
        // not honoured by every driver, nor by wine: a read of what is known
        // to be there, or of a single byte, ends the same way everywhere.
        const DWORD wait = remaining_ms(deadline);
        COMMTIMEOUTS timeouts{};
        // A constant of 0 would mean no time-out at all.
        timeouts.ReadTotalTimeoutConstant = wait == 0 ? 1 : wait;
        if (!SetCommTimeouts(handle_, &timeouts))
            return QUENVO_ERR_IO;

        std::size_t queued = 0;
        if (!queued_input(queued))
            return QUENVO_ERR_IO;
        if (queued == 0) {
            if (wait == 0)
                return QUENVO_OK;
            std::size_t first = 0;
            if (read(data, 1, wait + driver_grace_ms, first) != QUENVO_OK)
                return QUENVO_ERR_IO;
            if (first == 0)
                return QUENVO_OK;
            got = 1;
            if (length == 1 || !queued_input(queued))
                return QUENVO_OK;
        }
        const std::size_t more = std::min(queued, length - got);
        if (more == 0)
            return QUENVO_OK;
        std::size_t taken = 0;
        const std::int32_t result = read(data + got, more, driver_grace_ms, taken);
        got += taken;
        // A byte already delivered must reach the caller; a failure here
        // shows again on the next read.
        return got > 0 ? QUENVO_OK : result;
    }

    std::int32_t purge(bool input, bool output) override
    {
        const DWORD flags = (input ? PURGE_RXCLEAR : 0u) | (output ? PURGE_TXCLEAR : 0u);
        if (flags == 0)
            return QUENVO_OK;
        return PurgeComm(handle_, flags) ? QUENVO_OK : QUENVO_ERR_IO;
    }

private:
    bool queued_input(std::size_t &queued)
    {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(handle_, &errors, &status))
            return false;
        queued = status.cbInQue;
        return true;
    }

    std::int32_t read(std::uint8_t *data, std::size_t length, DWORD wait_ms, std::size_t &got)
    {
        OVERLAPPED request{};
        request.hEvent = read_event_;
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(length, MAXDWORD));
        if (!ReadFile(handle_, data, count, nullptr, &request) && GetLastError() != ERROR_IO_PENDING)
            return QUENVO_ERR_IO;
        return complete(request, wait_ms, got);
    }

    // Wait up to wait_ms for a started request, cancel it if it is still
    // under way, and collect its count. A request we cancelled, or one the
    // driver ended at its time-out, is a time-out, not a failure: whatever
    // it moved counts. Windows reports the driver's time-out as success with
    // a short count, wine as ERROR_TIMEOUT.
    std::int32_t complete(OVERLAPPED &request, DWORD wait_ms, std::size_t &count)
    {
        if (WaitForSingleObject(request.hEvent, wait_ms) != WAIT_OBJECT_0)
            CancelIoEx(handle_, &request);
        DWORD moved = 0;
        // Waits for the cancellation to finish: the request's buffer and
        // OVERLAPPED must outlive it.
        if (!GetOverlappedResult(handle_, &request, &moved, TRUE)) {
            const DWORD error = GetLastError();
            if (error != ERROR_OPERATION_ABORTED && error != ERROR_TIMEOUT)
                return QUENVO_ERR_IO;
        }
        count = moved;
        return QUENVO_OK;
    }

    HANDLE handle_;
    HANDLE read_event_;
    HANDLE write_event_;
};

} // namespace

std::int32_t open_line_port(const char *device, std::uint32_t baud, std::unique_ptr<Port> &port)
{
    const std::uint32_t rate = baud == 0 ? QUENVO_DEFAULT_BAUD : baud;
    if (!is_supported_baud(rate))
        return QUENVO_ERR_ARGUMENT;
    std::wstring path;
    if (device == nullptr || !device_path(device, path))
        return QUENVO_ERR_OPEN;

    // No sharing: a second opener would take bytes out of our exchanges.
    // Windows refuses a second open of a COM port anyway; asking for it
    // exclusively says so for any other device name we are given.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return QUENVO_ERR_OPEN;
    // Manual-reset, as overlapped I/O wants: ReadFile and WriteFile reset it
    // when they start a request.
    const HANDLE read_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE write_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (read_event == nullptr || write_event == nullptr) {
        if (read_event != nullptr)
            CloseHandle(read_event);
        if (write_event != nullptr)
            CloseHandle(write_event);
        CloseHandle(handle);
        return QUENVO_ERR_OPEN;
    }
    auto opened = std::make_unique<Win32Port>(handle, read_event, write_event);

    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!GetCommState(handle, &settings))
        return QUENVO_ERR_OPEN; // not a serial device
    settings.BaudRate = rate;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    // No flow control of either kind: the instrument's line has no
    // handshake wires, and XON/XOFF would eat those byte values from replies.
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDsrSensitivity = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    // A line error must not stop all further I/O until someone clears it:
    // the transports see the damage as a bad frame and carry on.
    settings.fAbortOnError = FALSE;
    if (!SetCommState(handle, &settings))
        return QUENVO_ERR_OPEN;

    // A driver may take the call and keep another rate; only what it reports
    // back tells.
    DCB applied{};
    applied.DCBlength = sizeof applied;
    if (!GetCommState(handle, &applied) || applied.BaudRate != rate || applied.ByteSize != 8 ||
        applied.Parity != NOPARITY || applied.StopBits != ONESTOPBIT)
        return QUENVO_ERR_OPEN;

    port = std::move(opened);
    return QUENVO_OK;
}

} // namespace quenvo
