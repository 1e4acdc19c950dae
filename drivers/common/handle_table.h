// A fixed table of open devices, shared by both transports. A call takes a
// shared_ptr to its device, so a Close from another thread only unlists the
// device: the port is closed when the last call using it has returned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "port.h"
#include "quenvo.h"

namespace quenvo {

template <typename Device, std::size_t Slots>
class HandleTable {
public:
    static constexpr std::size_t slots = Slots;

    // Put device in the lowest free slot. False when every slot is taken.
    bool insert(std::shared_ptr<Device> device, std::size_t &slot)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < Slots; ++i) {
            if (!devices_[i]) {
                devices_[i] = std::move(device);
                slot = i;
                return true;
            }
        }
        return false;
    }

    // The device in slot, or null when it is free or out of range.
    std::shared_ptr<Device> find(std::size_t slot) const
    {
        if (slot >= Slots)
            return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        return devices_[slot];
    }

    // Free slot and hand back its device, or null when it was not in use.
    std::shared_ptr<Device> remove(std::size_t slot)
    {
        if (slot >= Slots)
            return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(devices_[slot], nullptr);
    }

private:
    mutable std::mutex mutex_;
    std::array<std::shared_ptr<Device>, Slots> devices_;
};

// Open device as a port, list it in table's lowest free slot and give the
// caller handle_bits | slot. Shared by both transports' Open calls.
template <typename Device, std::size_t Slots>
std::int32_t open_device(HandleTable<Device, Slots> &table, const char *device, std::uint32_t baud,
                         std::uint32_t handle_bits, std::uint32_t *handle)
{
    if (device == nullptr || handle == nullptr)
        return QUENVO_ERR_ARGUMENT;
    std::unique_ptr<Port> port;
    if (const std::int32_t result = Port::open(device, baud, port); result != QUENVO_OK)
        return result;
    std::size_t slot = 0;
    if (!table.insert(std::make_shared<Device>(std::move(port)), slot))
        return QUENVO_ERR_NO_HANDLE;
    *handle = handle_bits | static_cast<std::uint32_t>(slot);
    return QUENVO_OK;
}

// Run an exported call's body; nothing may unwind into a C caller. Running
// out of memory or locks is an I/O failure as far as the caller can tell.
template <typename Body>
std::int32_t guarded(Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return QUENVO_ERR_IO;
    }
}

} // namespace quenvo
