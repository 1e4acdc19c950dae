// A fixed table of open devices, shared by both transports. A call holds its
// device through a Use for as long as it runs, so a Close from another
// thread only unlists the device: the port is closed when the last call
// using it has returned.
//
// Finding a device takes no lock and copies no shared pointer: each slot
// keeps one word, its users counted in the upper bits and "listed" in the
// lowest, and a call adds itself to the word as it starts and takes itself
// off as it ends. Whoever brings the word to zero (a Close that finds no
// users, or the last user after a Close) deletes the device.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "lock.h"
#include "port.h"
#include "quenvo.h"

namespace quenvo {

template <typename Device, std::size_t Slots>
class HandleTable {
    struct Slot {
        std::atomic<std::uint32_t> state{0};
        // Written only with state at zero, under the table's mutex; read by
        // the users that state admitted.
        Device *device = nullptr;
    };
    static constexpr std::uint32_t listed = 1;
    static constexpr std::uint32_t one_user = 2;

public:
    static constexpr std::size_t slots = Slots;

    // A call's hold on a listed device; empty when the slot was not in use.
    class Use {
    public:
        Use() = default;
        Use(Use &&other) noexcept : table_(other.table_), slot_(std::exchange(other.slot_, nullptr)) {}
        Use &operator=(Use &&) = delete;
        ~Use()
        {
            if (slot_ != nullptr)
                table_->release(*slot_);
        }

        explicit operator bool() const noexcept { return slot_ != nullptr; }
        Device *operator->() const noexcept { return slot_->device; }

    private:
        friend class HandleTable;
        Use(HandleTable *table, Slot *slot) noexcept : table_(table), slot_(slot) {}

        HandleTable *table_ = nullptr;
        Slot *slot_ = nullptr;
    };

    HandleTable() = default;
    HandleTable(const HandleTable &) = delete;
    HandleTable &operator=(const HandleTable &) = delete;
    // At exit: whatever is still open is closed, unless a call on another
    // thread still uses it; the process is ending, and that call must not
    // find its port gone.
    ~HandleTable()
    {
        for (Slot &slot : slots_) {
            if ((slot.state.load(std::memory_order_acquire) & ~listed) == 0)
                delete slot.device;
        }
    }

    // Put device in the lowest free slot. False when every slot is taken.
    bool insert(std::unique_ptr<Device> device, std::size_t &slot)
    {
        Lock lock(mutex_);
        for (std::size_t i = 0; i < Slots; ++i) {
            // A slot closed while in use stays taken until its last user has
            // deleted the device.
            if (slots_[i].state.load(std::memory_order_acquire) == 0 && slots_[i].device == nullptr) {
                slots_[i].device = device.release();
                slots_[i].state.store(listed, std::memory_order_release);
                slot = i;
                return true;
            }
        }
        return false;
    }

    // The device in slot, held for the Use's lifetime; empty when the slot
    // is free, closed or out of range.
    Use find(std::size_t slot) noexcept
    {
        if (slot >= Slots)
            return {};
        Slot &s = slots_[slot];
        std::uint32_t state = s.state.load(std::memory_order_relaxed);
        do {
            if ((state & listed) == 0)
                return {};
        } while (!s.state.compare_exchange_weak(state, state + one_user, std::memory_order_acquire,
                                                std::memory_order_relaxed));
        return Use(this, &s);
    }

    // Unlist slot's device; it is deleted now if no call uses it, else when
    // the last one returns. False when the slot was not in use.
    bool remove(std::size_t slot)
    {
        if (slot >= Slots)
            return false;
        Lock lock(mutex_);
        Slot &s = slots_[slot];
        const std::uint32_t before = s.state.fetch_and(~listed, std::memory_order_acq_rel);
        if ((before & listed) == 0)
            return false;
        if (before == listed)
            delete_device(s);
        return true;
    }

    // Around fork() (see ForkHandlers below). The table's mutex is held only
    // to fill or empty a slot, so fork() waits little for it, and the child
    // finds every slot whole.
    void before_fork() noexcept ZELMIC_ACQUIRE(mutex_) { mutex_.lock(); }
    void after_fork_in_parent() noexcept ZELMIC_RELEASE(mutex_) { mutex_.unlock(); }
    void after_fork_in_child() noexcept ZELMIC_RELEASE(mutex_)
    {
        for (Slot &slot : slots_) {
            // The calls counted as a device's users ran on the parent's
            // threads, none of which the child has: still counted, they
            // would keep a Close in the child from ever deleting it.
            const std::uint32_t state = slot.state.load(std::memory_order_relaxed) & listed;
            slot.state.store(state, std::memory_order_relaxed);
            if (slot.device == nullptr)
                continue;
            if (state == 0)
                delete_device(slot); // closed while in use: nobody is left to use it
            else
                slot.device->after_fork_in_child();
        }
        mutex_.unlock();
    }

private:
    void release(Slot &slot) noexcept
    {
        if (slot.state.fetch_sub(one_user, std::memory_order_acq_rel) == one_user) {
            // The last user of a device that was closed meanwhile.
            Lock lock(mutex_);
            delete_device(slot);
        }
    }

    // A device is deleted, as its slot is filled, only under the mutex.
    void delete_device(Slot &slot) ZELMIC_REQUIRES(mutex_) { delete std::exchange(slot.device, nullptr); }

    Mutex mutex_; // serialises insert, remove and the deletes
    std::array<Slot, Slots> slots_;
};

// Registers a transport's fork handlers, for its table (a global) and the
// devices in it, as the transport is loaded. Each device type has
// after_fork_in_child(), to let go of what a thread of the parent may hold
// for a whole read or exchange: the child does not wait for that call, as
// fork() does not, and it has no thread left to finish it.
template <auto &Table>
class ForkHandlers {
public:
    ForkHandlers() noexcept { on_fork(&prepare, &parent, &child); }

private:
    // The analysis can't pair a lock taken in one handler with its release
    // in another.
    static void prepare() ZELMIC_NO_THREAD_SAFETY_ANALYSIS { Table.before_fork(); }
    static void parent() ZELMIC_NO_THREAD_SAFETY_ANALYSIS { Table.after_fork_in_parent(); }
    static void child() ZELMIC_NO_THREAD_SAFETY_ANALYSIS { Table.after_fork_in_child(); }
};

// Open device as a port, discard what is waiting on it, list it in table's
// lowest free slot and give the caller handle_bits | slot. Shared by both
// transports' Open calls.
template <typename Device, std::size_t Slots>
std::int32_t open_device(HandleTable<Device, Slots> &table, const char *device, std::uint32_t baud,
                         std::uint32_t handle_bits, std::uint32_t *handle)
{
    if (device == nullptr || handle == nullptr)
        return QUENVO_ERR_ARGUMENT;
    std::unique_ptr<Port> port;
    if (const std::int32_t result = Port::open(device, baud, port); result != QUENVO_OK)
        return result;
    // What is waiting is an earlier user's: a late reply left on the line
    // would be taken for the answer to our first request.
    if (port->purge(true, false) != QUENVO_OK)
        return QUENVO_ERR_OPEN;
    std::size_t slot = 0;
    if (!table.insert(std::make_unique<Device>(std::move(port)), slot))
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
