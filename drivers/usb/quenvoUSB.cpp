// The USB transport: a byte pipe per device id, with a read-ahead buffer.
//
// The library reads a reply in small pieces (the lead byte one at a time,
// then four length bytes, then the data), each one a separate call. Every
// trip to the device fetches as much as is there, so the pieces after the
// first are served from the buffer without a system call.
#include "quenvoUSB.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

#include "handle_table.h"
#include "lock.h"
#include "port.h"

namespace quenvo {
namespace {

constexpr std::size_t read_ahead_size = 4096;

// A write stall shorter than this is never taken for a dead device, even
// when the application polls with a small read time-out.
constexpr std::uint32_t min_write_stall_ms = QUENVOUSB_DEFAULT_TIMEOUT_MS;

class UsbDevice {
public:
    explicit UsbDevice(std::unique_ptr<Port> port) : port_(std::move(port)) {}

    void set_timeout(std::uint32_t milliseconds) noexcept { timeout_ms_.store(milliseconds); }

    std::int32_t write(const std::uint8_t *data, std::size_t length)
    {
        Lock lock(write_mutex_);
        const std::uint32_t stall_ms = std::max(timeout_ms_.load(), min_write_stall_ms);
        std::size_t sent = 0;
        while (sent < length) {
            // Each accepted byte restarts the wait: a slow line is not a
            // dead one, and a long write may take longer than any time-out.
            std::size_t n = 0;
            const std::int32_t result = port_->write_some(data + sent, length - sent, monotonic_ms() + stall_ms, n);
            if (result != QUENVO_OK)
                return result;
            if (n == 0)
                return QUENVO_ERR_IO;
            sent += n;
        }
        return QUENVO_OK;
    }

    std::int32_t read(std::uint8_t *data, std::size_t wanted, std::size_t &got)
    {
        Lock lock(read_mutex_);
        got = take_buffered(data, wanted);
        if (got == wanted)
            return QUENVO_OK;

        // The time-out counts from the call's start, not from the last byte:
        // a trickle of bytes must not keep a reader waiting for ever.
        const std::uint64_t deadline = monotonic_ms() + timeout_ms_.load();
        while (got < wanted) {
            const std::size_t rest = wanted - got;
            std::size_t n = 0;
            std::int32_t result;
            if (rest >= read_ahead_size) {
                // Large enough to go straight to the caller: copying it
                // through the buffer would gain nothing.
                result = port_->read_some(data + got, rest, deadline, n);
                got += n;
            } else {
                result = port_->read_some(buffer_.data(), buffer_.size(), deadline, n);
                begin_ = 0;
                end_ = n;
                got += take_buffered(data + got, rest);
            }
            if (result != QUENVO_OK)
                return result;
            if (n == 0)
                break; // time-out: a short count
        }
        return QUENVO_OK;
    }

    std::int32_t purge()
    {
        // Each other call holds one of the two, so this order can't deadlock.
        Lock reading(read_mutex_);
        Lock writing(write_mutex_);
        begin_ = end_ = 0;
        return port_->purge(true, true);
    }

    // In a forked child. Either lock may be held by a thread of the parent
    // for a whole read or write, up to its time-out: made anew, unlocked.
    // What was read ahead stays with the parent, which shares the line and
    // will hand it out; the child reads on from what is still on the line.
    void after_fork_in_child() noexcept ZELMIC_NO_THREAD_SAFETY_ANALYSIS
    {
        write_mutex_.make_anew_in_child();
        read_mutex_.make_anew_in_child();
        begin_ = end_ = 0;
        port_->after_fork_in_child();
    }

private:
    std::size_t take_buffered(std::uint8_t *data, std::size_t wanted) noexcept ZELMIC_REQUIRES(read_mutex_)
    {
        const std::size_t n = std::min(wanted, end_ - begin_);
        if (n > 0) {
            std::memcpy(data, buffer_.data() + begin_, n);
            begin_ += n;
        }
        return n;
    }

    const std::unique_ptr<Port> port_;
    std::atomic<std::uint32_t> timeout_ms_{QUENVOUSB_DEFAULT_TIMEOUT_MS};

    Mutex write_mutex_;

    Mutex read_mutex_; // guards the read-ahead buffer and reads
    std::array<std::uint8_t, read_ahead_size> buffer_ ZELMIC_GUARDED_BY(read_mutex_){};
    std::size_t begin_ ZELMIC_GUARDED_BY(read_mutex_) = 0;
    std::size_t end_ ZELMIC_GUARDED_BY(read_mutex_) = 0;
};

HandleTable<UsbDevice, QUENVOUSB_MAX_HANDLE + 1> devices;
const ForkHandlers<devices> fork_handlers;

} // namespace
} // namespace quenvo

using quenvo::guarded;

extern "C" {

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Open(const char *device, uint32_t baudRate, uint32_t *handle)
{
    return guarded([&] { return quenvo::open_device(quenvo::devices, device, baudRate, 0, handle); });
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Write(uint32_t handle, const uint8_t *buffer, uint32_t length)
{
    return guarded([&]() -> std::int32_t {
        const auto device = quenvo::devices.find(handle);
        if (!device)
            return QUENVO_ERR_HANDLE;
        if (length == 0)
            return QUENVO_OK;
        if (buffer == nullptr)
            return QUENVO_ERR_ARGUMENT;
        return device->write(buffer, length);
    });
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Read(uint32_t handle, uint8_t *buffer, uint32_t wanted, uint32_t *count)
{
    return guarded([&]() -> std::int32_t {
        const auto device = quenvo::devices.find(handle);
        if (!device)
            return QUENVO_ERR_HANDLE;
        if (count == nullptr || (buffer == nullptr && wanted > 0))
            return QUENVO_ERR_ARGUMENT;
        *count = 0;
        std::size_t got = 0;
        const std::int32_t result = device->read(buffer, wanted, got);
        *count = static_cast<uint32_t>(got);
        return result;
    });
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Purge(uint32_t handle)
{
    return guarded([&]() -> std::int32_t {
        const auto device = quenvo::devices.find(handle);
        return device ? device->purge() : QUENVO_ERR_HANDLE;
    });
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_Close(uint32_t handle)
{
    return guarded([&]() -> std::int32_t { return quenvo::devices.remove(handle) ? QUENVO_OK : QUENVO_ERR_HANDLE; });
}

QUENVO_API int32_t QUENVO_CALL QUENVOUSB_SetTimeout(uint32_t handle, uint32_t milliseconds)
{
    return guarded([&]() -> std::int32_t {
        const auto device = quenvo::devices.find(handle);
        if (!device)
            return QUENVO_ERR_HANDLE;
        device->set_timeout(milliseconds);
        return QUENVO_OK;
    });
}

} // extern "C"
