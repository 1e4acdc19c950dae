// The serial transport: one whole framed exchange per call.
#include "quenvoSerial.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

#include "handle_table.h"
#include "lock.h"
#include "port.h"
#include "serial_frame.h"

namespace quenvo {
namespace {

class SerialDevice {
public:
    explicit SerialDevice(std::unique_ptr<Port> port) : port_(std::move(port)) {}

    std::int32_t transceive(const std::uint8_t *request, std::uint32_t requestLength, std::uint8_t *reply,
                            std::uint32_t replyCapacity, std::uint32_t &received, std::uint32_t timeoutMs)
    {
        // Two exchanges on one line would read each other's replies.
        Lock lock(exchange_mutex_);
        const std::uint64_t deadline = monotonic_ms() + timeoutMs;

        // Whatever is waiting now is the tail of an exchange that failed or
        // timed out; left in, it would be taken for this request's reply.
        if (const std::int32_t result = port_->purge(true, false); result != QUENVO_OK)
            return result;

        if (const std::int32_t result = send(request, requestLength, deadline); result != QUENVO_OK)
            return result;

        serial_frame::Decoder decoder(replyCapacity);
        while (decoder.state() == serial_frame::Decoder::State::need_more) {
            std::size_t n = 0;
            if (const std::int32_t result = port_->read_some(scratch_.data(), scratch_.size(), deadline, n);
                result != QUENVO_OK)
                return result;
            if (n == 0)
                return QUENVO_ERR_TIMEOUT;
            // Bytes after the frame's end belong to nothing we asked for; the
            // next exchange's purge drops any still on the way.
            decoder.feed(scratch_.data(), n);
        }
        if (decoder.state() == serial_frame::Decoder::State::bad_crc)
            return QUENVO_ERR_FRAME;

        const auto &data = decoder.data();
        if (!data.empty())
            std::memcpy(reply, data.data(), data.size());
        received = static_cast<std::uint32_t>(data.size());
        return QUENVO_OK;
    }

    // In a forked child. The lock may be held by a thread of the parent for
    // a whole exchange, up to its time-out: made anew, unlocked. The scratch
    // area it guards holds nothing between exchanges.
    void after_fork_in_child() noexcept
    {
        exchange_mutex_.make_anew_in_child();
        port_->after_fork_in_child();
    }

private:
    std::int32_t send(const std::uint8_t *request, std::uint32_t requestLength, std::uint64_t deadline)
        ZELMIC_REQUIRES(exchange_mutex_)
    {
        const std::vector<std::uint8_t> frame = serial_frame::encode(request, requestLength);
        std::size_t sent = 0;
        while (sent < frame.size()) {
            std::size_t n = 0;
            if (const std::int32_t result = port_->write_some(frame.data() + sent, frame.size() - sent, deadline, n);
                result != QUENVO_OK)
                return result;
            if (n == 0)
                return QUENVO_ERR_TIMEOUT;
            sent += n;
        }
        return QUENVO_OK;
    }

    const std::unique_ptr<Port> port_;
    Mutex exchange_mutex_; // guards the port and scratch_
    std::array<std::uint8_t, 4096> scratch_ ZELMIC_GUARDED_BY(exchange_mutex_){};
};

HandleTable<SerialDevice, QUENVOSERIAL_MAX_SLOTS> devices;
const ForkHandlers<devices> fork_handlers;

// Plain zero-initialised storage: off before any constructor has run.
std::atomic<bool> block_mode{false};

using Table = HandleTable<SerialDevice, QUENVOSERIAL_MAX_SLOTS>;

Table::Use find(std::uint32_t handle)
{
    if ((handle & QUENVOSERIAL_HANDLE_BIT) == 0)
        return {};
    return devices.find(handle & ~QUENVOSERIAL_HANDLE_BIT);
}

} // namespace
} // namespace quenvo

using quenvo::guarded;

extern "C" {

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Open(const char *device, uint32_t baudRate, uint32_t *handle)
{
    return guarded(
        [&] { return quenvo::open_device(quenvo::devices, device, baudRate, QUENVOSERIAL_HANDLE_BIT, handle); });
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_SetBlockmode(int32_t on)
{
    quenvo::block_mode.store(on != 0);
    return QUENVO_OK;
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_IsBlockmode(void) { return quenvo::block_mode.load() ? 1 : 0; }

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Transceive(uint32_t handle, const uint8_t *request,
                                                       uint32_t requestLength, uint8_t *reply,
                                                       uint32_t replyCapacity, uint32_t *received,
                                                       uint32_t timeoutMs)
{
    return guarded([&]() -> std::int32_t {
        if (received != nullptr)
            *received = 0;
        const auto device = quenvo::find(handle);
        if (!device)
            return QUENVO_ERR_HANDLE;
        if (received == nullptr || (request == nullptr && requestLength > 0) ||
            (reply == nullptr && replyCapacity > 0))
            return QUENVO_ERR_ARGUMENT;
        uint32_t delivered = 0;
        const std::int32_t result =
            device->transceive(request, requestLength, reply, replyCapacity, delivered, timeoutMs);
        *received = result == QUENVO_OK ? delivered : 0;
        return result;
    });
}

QUENVO_API int32_t QUENVO_CALL QUENVOSERIAL_Close(uint32_t handle)
{
    return guarded([&]() -> std::int32_t {
        if ((handle & QUENVOSERIAL_HANDLE_BIT) == 0)
            return QUENVO_ERR_HANDLE;
        return quenvo::devices.remove(handle & ~QUENVOSERIAL_HANDLE_BIT) ? QUENVO_OK : QUENVO_ERR_HANDLE;
    });
}

} // extern "C"
