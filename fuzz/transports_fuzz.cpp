// Both transports over a scripted port on a simulated clock: the input
// says what each open, read, write and purge of the port does (bytes ready,
// bytes after a delay, a stall until the deadline, an I/O error), and which
// transport calls are made on which handles.
//
// Beyond the sanitizers: no count above what was asked for; a serial
// exchange ends by its deadline and a USB read by its time-out; each port
// call either moves a byte or ends the wait, so their number is bounded;
// what the transports write is exactly the caller's bytes (a frame of them
// on serial); a closed handle is refused.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "check.h"
#include "port.h"
#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "serial_frame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t now_ms = 1;
FuzzedDataProvider *input = nullptr;

struct PortCalls {
    std::size_t reads = 0, writes = 0, purges = 0;
    std::size_t bytes_in = 0, bytes_out = 0;
    Bytes written;
};
PortCalls calls;

// Wait for the deadline to pass wholly, as a real port does.
void wait_until(std::uint64_t deadline) { now_ms = std::max(now_ms, deadline + 1); }

class ScriptedPort : public quenvo::Port {
public:
    std::int32_t write_some(const std::uint8_t *data, std::size_t length, std::uint64_t deadline,
                            std::size_t &written) override
    {
        FUZZ_CHECK(length > 0);
        ++calls.writes;
        written = 0;
        if (const Outcome outcome = stall_or_fail(deadline); outcome != Outcome::moves_bytes)
            return outcome == Outcome::stalled ? QUENVO_OK : QUENVO_ERR_IO;
        written = input->ConsumeIntegralInRange<std::size_t>(1, length);
        calls.written.insert(calls.written.end(), data, data + written);
        calls.bytes_out += written;
        return QUENVO_OK;
    }

    std::int32_t read_some(std::uint8_t *data, std::size_t length, std::uint64_t deadline, std::size_t &got) override
    {
        FUZZ_CHECK(length > 0);
        ++calls.reads;
        got = 0;
        if (const Outcome outcome = stall_or_fail(deadline); outcome != Outcome::moves_bytes)
            return outcome == Outcome::stalled ? QUENVO_OK : QUENVO_ERR_IO;
        // The bytes come after a delay; past the deadline they come too late.
        now_ms += input->ConsumeIntegralInRange(0, 400);
        if (now_ms > deadline + 1) {
            wait_until(deadline);
            return QUENVO_OK;
        }
        const Bytes bytes = input->ConsumeBytes<std::uint8_t>(input->ConsumeIntegralInRange<std::size_t>(1, length));
        if (bytes.empty()) {
            wait_until(deadline);
            return QUENVO_OK;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        got = bytes.size();
        calls.bytes_in += got;
        return QUENVO_OK;
    }

    std::int32_t purge(bool, bool) override
    {
        ++calls.purges;
        return input->ConsumeIntegralInRange(0, 15) == 0 ? QUENVO_ERR_IO : QUENVO_OK;
    }

private:
    enum class Outcome { stalled, failed, moves_bytes };

    // One read or write in eight stalls until its deadline, one fails; the
    // rest move bytes.
    static Outcome stall_or_fail(std::uint64_t deadline)
    {
        switch (input->ConsumeIntegralInRange(0, 7)) {
        case 0:
            wait_until(deadline);
            return Outcome::stalled;
        case 1:
            return Outcome::failed;
        default:
            return Outcome::moves_bytes;
        }
    }
};

// Each port call moves at least one byte or ends the wait.
void check_port_calls(const PortCalls &before)
{
    FUZZ_CHECK(calls.reads - before.reads <= calls.bytes_in - before.bytes_in + 1);
    FUZZ_CHECK(calls.writes - before.writes <= calls.bytes_out - before.bytes_out + 1);
}

std::uint32_t pick(FuzzedDataProvider &in, const std::vector<std::uint32_t> &open, std::uint32_t bits)
{
    if (!open.empty() && in.ConsumeIntegralInRange(0, 7) != 0)
        return open[in.ConsumeIntegralInRange<std::size_t>(0, open.size() - 1)];
    return in.ConsumeBool() ? in.ConsumeIntegral<std::uint32_t>() : bits | in.ConsumeIntegralInRange(0, 40);
}

using Timeouts = std::map<std::uint32_t, std::uint32_t>;

void open_one(FuzzedDataProvider &in, bool serial, std::vector<std::uint32_t> &open, Timeouts &timeouts)
{
    std::uint32_t handle = 0xA5A5A5A5;
    const std::int32_t result =
        serial ? QUENVOSERIAL_Open(in.ConsumeBool() ? "/dev/ttyS0" : nullptr, 0, &handle)
               : QUENVOUSB_Open(in.ConsumeBool() ? "/dev/ttyUSB0" : nullptr, 0, &handle);
    if (result != QUENVO_OK) {
        FUZZ_CHECK(handle == 0xA5A5A5A5);
        return;
    }
    FUZZ_CHECK(serial ? (handle & QUENVOSERIAL_HANDLE_BIT) != 0 && (handle & ~QUENVOSERIAL_HANDLE_BIT) < QUENVOSERIAL_MAX_SLOTS
                      : handle <= QUENVOUSB_MAX_HANDLE);
    FUZZ_CHECK(std::find(open.begin(), open.end(), handle) == open.end());
    open.push_back(handle);
    if (!serial)
        timeouts[handle] = QUENVOUSB_DEFAULT_TIMEOUT_MS;
}

void close_one(std::uint32_t handle, bool serial, std::vector<std::uint32_t> &open)
{
    const auto found = std::find(open.begin(), open.end(), handle);
    const std::int32_t result = serial ? QUENVOSERIAL_Close(handle) : QUENVOUSB_Close(handle);
    FUZZ_CHECK((result == QUENVO_OK) == (found != open.end()));
    if (found != open.end())
        open.erase(found);
}

void usb_call(FuzzedDataProvider &in, std::vector<std::uint32_t> &open, Timeouts &timeouts)
{
    const std::uint32_t handle = pick(in, open, 0);
    const bool listed = std::find(open.begin(), open.end(), handle) != open.end();
    const std::uint32_t timeout = listed ? timeouts[handle] : 0;
    const PortCalls before = calls;
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: {
        const Bytes data = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 64));
        const std::uint64_t start = now_ms;
        const std::int32_t result =
            QUENVOUSB_Write(handle, data.empty() ? nullptr : data.data(), static_cast<std::uint32_t>(data.size()));
        FUZZ_CHECK(listed || result == QUENVO_ERR_HANDLE);
        // A stall fails after max(time-out, 1 s); each accepted byte restarts the wait.
        const std::uint64_t stall = std::max<std::uint64_t>(timeout, QUENVOUSB_DEFAULT_TIMEOUT_MS) + 1;
        FUZZ_CHECK(now_ms - start <= (calls.writes - before.writes) * stall);
        if (result == QUENVO_OK)
            FUZZ_CHECK(Bytes(calls.written.begin() + static_cast<std::ptrdiff_t>(before.written.size()), calls.written.end()) == data);
        break;
    }
    case 1: {
        const std::uint32_t wanted = in.ConsumeIntegralInRange<std::uint32_t>(0, 5000);
        Bytes buffer(wanted);
        std::uint32_t count = 0xA5A5A5A5;
        const std::uint64_t start = now_ms;
        const std::int32_t result = QUENVOUSB_Read(handle, buffer.data(), wanted, &count);
        FUZZ_CHECK(listed || result == QUENVO_ERR_HANDLE);
        if (listed) {
            FUZZ_CHECK(count <= wanted);
            // The time-out counts from the call's start, however the bytes trickle in.
            FUZZ_CHECK(now_ms - start <= std::uint64_t{timeout} + 1 + 400);
        }
        break;
    }
    case 2:
        QUENVOUSB_Purge(handle);
        break;
    case 3: {
        const std::uint32_t milliseconds = in.ConsumeIntegralInRange<std::uint32_t>(0, 3000);
        const std::int32_t result = QUENVOUSB_SetTimeout(handle, milliseconds);
        FUZZ_CHECK((result == QUENVO_OK) == listed);
        if (listed)
            timeouts[handle] = milliseconds;
        break;
    }
    default:
        close_one(handle, false, open);
        timeouts.erase(handle);
        return;
    }
    check_port_calls(before);
}

void serial_call(FuzzedDataProvider &in, std::vector<std::uint32_t> &open)
{
    const std::uint32_t handle = pick(in, open, QUENVOSERIAL_HANDLE_BIT);
    const bool listed = std::find(open.begin(), open.end(), handle) != open.end();
    if (in.ConsumeIntegralInRange(0, 5) == 0) {
        close_one(handle, true, open);
        return;
    }
    const Bytes request = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 64));
    const std::uint32_t capacity = in.ConsumeIntegralInRange<std::uint32_t>(0, 64);
    const std::uint32_t timeout = in.ConsumeIntegralInRange<std::uint32_t>(0, 3000);
    std::unique_ptr<std::uint8_t[]> reply(new std::uint8_t[capacity ? capacity : 1]);
    std::uint32_t received = 0xA5A5A5A5;
    const PortCalls before = calls;
    const std::uint64_t start = now_ms;
    const std::int32_t result =
        QUENVOSERIAL_Transceive(handle, request.empty() ? nullptr : request.data(), static_cast<std::uint32_t>(request.size()),
                                reply.get(), capacity, &received, timeout);
    FUZZ_CHECK(listed || result == QUENVO_ERR_HANDLE);
    FUZZ_CHECK(received <= capacity);
    FUZZ_CHECK(result == QUENVO_OK || received == 0);
    // The whole exchange, purge, write and reply, keeps to one deadline.
    FUZZ_CHECK(now_ms - start <= std::uint64_t{timeout} + 1 + 400);
    check_port_calls(before);
    if (result == QUENVO_OK) {
        // What went out is one frame of the request, whole.
        const Bytes sent(calls.written.begin() + static_cast<std::ptrdiff_t>(before.written.size()), calls.written.end());
        quenvo::serial_frame::Decoder decoder;
        FUZZ_CHECK(decoder.feed(sent.data(), sent.size()) == sent.size());
        FUZZ_CHECK(decoder.state() == quenvo::serial_frame::Decoder::State::complete);
        FUZZ_CHECK(decoder.skipped() == 0 && decoder.data() == request);
    }
}

} // namespace

// The port seam, as the transports see it: scripted ports and the simulated clock.
namespace quenvo {

std::uint64_t monotonic_ms() noexcept { return now_ms; }

// The target never forks.
void on_fork(void (*)(), void (*)(), void (*)()) noexcept {}

std::int32_t Port::open(const char *, std::uint32_t, std::unique_ptr<Port> &port)
{
    if (input->ConsumeIntegralInRange(0, 7) == 0)
        return QUENVO_ERR_OPEN;
    port = std::make_unique<ScriptedPort>();
    return QUENVO_OK;
}

} // namespace quenvo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    input = &in;
    calls = PortCalls{};
    std::vector<std::uint32_t> usb, serial;
    std::map<std::uint32_t, std::uint32_t> timeouts; // of the open USB handles
    for (int i = 0; i < 32 && in.remaining_bytes() > 0; ++i) {
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: {
            const bool on_serial = in.ConsumeBool();
            open_one(in, on_serial, on_serial ? serial : usb, timeouts);
            break;
        }
        case 1:
        case 2:
            usb_call(in, usb, timeouts);
            break;
        default:
            serial_call(in, serial);
            break;
        }
    }
    // The handle tables outlive the input: leave them empty for the next.
    for (std::uint32_t handle : usb)
        FUZZ_CHECK(QUENVOUSB_Close(handle) == QUENVO_OK);
    for (std::uint32_t handle : serial)
        FUZZ_CHECK(QUENVOSERIAL_Close(handle) == QUENVO_OK);
    input = nullptr;
    return 0;
}
