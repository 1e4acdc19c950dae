// The library over a fuzzed device: a sequence of exported calls, each on a
// USB or a serial handle (or a bad one), with what the device delivers for
// it scripted from the input: frames, stray bytes, read and write errors,
// counts above what was delivered, transport results. Block mode and the
// trace file are switched from the input as well.
//
// Beyond the sanitizers, every call must keep the promises an application
// relies on: no count above the caller's capacity, outputs left alone when a
// call fails, GetLogLine's text terminated within its size and nothing
// written past it, and a bounded number of transport calls.
//
// An instrument may announce any reply length, and the library takes a long
// reply's surplus in one area of that size. The harness refuses every area
// above max_obtainable, as a 32-bit host can't obtain gigabytes: such a
// call must end as out of memory, and never reach libFuzzer's memory limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "check.h"
#include "process/buffer.h"
#include "process/state.h"
#include "quenvoSerial.h"
#include "scripted_transport.h"
#include "wire_format.h"
#include "zelmicspi.h"

namespace {

using Bytes = scripted::Bytes;

constexpr std::uint32_t sentinel32 = 0xA5A5A5A5;
constexpr std::size_t max_calls = 16;
// A well-formed frame announces at most this much, which keeps most
// exchanges short enough to finish; stray bytes may announce anything.
constexpr std::uint32_t max_announced = 1u << 16;
constexpr std::size_t max_obtainable = std::size_t{16} << 20;
// Whether the current call asked for more than can be obtained.
bool refused = false;

bool refuse_above_obtainable(std::size_t size)
{
    if (size <= max_obtainable)
        return false;
    refused = true;
    return true;
}

bool logging = false;
// This input's read errors and inflated counts: each can make one read
// that takes no byte and yet does not end the exchange.
std::size_t read_surprises = 0;

// Exactly size bytes on the heap, so that AddressSanitizer sees any byte
// written past the caller's capacity.
struct Exact {
    explicit Exact(std::size_t size, std::uint8_t fill = 0xA5) : bytes(new std::uint8_t[size ? size : 1]), size(size)
    {
        std::memset(bytes, fill, size ? size : 1);
    }
    ~Exact() { delete[] bytes; }
    Exact(const Exact &) = delete;
    Exact &operator=(const Exact &) = delete;
    std::uint8_t *bytes;
    std::size_t size;
};

struct Device {
    bool serial = false;
    std::uint32_t handle = 0;
};

std::uint32_t pick_handle(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return in.ConsumeIntegral<std::uint32_t>();
    case 1:
    case 2:
    case 3:
        return QUENVOSERIAL_HANDLE_BIT | in.ConsumeIntegralInRange<std::uint32_t>(0, QUENVOSERIAL_MAX_SLOTS);
    default:
        return in.ConsumeIntegralInRange<std::uint32_t>(0, ZELMICSPI_MAX_USB_ID + 1);
    }
}

Bytes reply_data(FuzzedDataProvider &in) { return in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 48)); }

// What the USB device sends for one call: whole frames, frames whose length
// field lies, stray bytes, read errors; and perhaps a failing write or a
// read that claims more than it delivered.
void script_usb(FuzzedDataProvider &in)
{
    const int pieces = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < pieces; ++i) {
        Bytes bytes;
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
        case 1:
            bytes = scripted::usb_frame(reply_data(in));
            break;
        case 2: {
            const Bytes data = reply_data(in);
            bytes = scripted::usb_frame_announcing(in.ConsumeIntegralInRange<std::uint32_t>(0, max_announced), data);
            break;
        }
        case 3:
            bytes = reply_data(in);
            break;
        default:
            scripted::queue_usb_read_error(in.ConsumeIntegralInRange<std::int32_t>(-110, -100));
            ++read_surprises;
            continue;
        }
        scripted::queue_usb(bytes);
    }
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        scripted::fail_usb_write(in.ConsumeIntegralInRange(1, 2), in.ConsumeIntegralInRange<std::int32_t>(-110, -100));
    if (in.ConsumeIntegralInRange(0, 7) == 0) {
        scripted::inflate_usb_read_count(in.ConsumeIntegralInRange(1, 4), in.ConsumeIntegralInRange<std::uint32_t>(1, 1u << 20));
        ++read_surprises;
    }
}

// What the serial transport answers: bytes, a result, and perhaps a
// received figure of its own, above what it delivered.
void script_serial(FuzzedDataProvider &in)
{
    scripted::SerialReply reply;
    reply.bytes = reply_data(in);
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        reply.result = in.ConsumeIntegral<std::int32_t>();
        break;
    case 1:
        reply.result = in.ConsumeIntegralInRange<std::int32_t>(-110, -100);
        break;
    default:
        reply.result = 0;
    }
    if (in.ConsumeIntegralInRange(0, 3) == 0)
        reply.received = in.ConsumeIntegral<std::uint32_t>();
    scripted::queue_serial(reply);
}

void check_log_line(FuzzedDataProvider &in)
{
    const std::uint32_t size_bytes = in.ConsumeIntegralInRange<std::uint32_t>(0, 600);
    constexpr std::size_t slack = 16;
    std::vector<std::uint8_t> raw(size_bytes + slack, 0xA5);
    std::vector<zelmicspi_char16> units((raw.size() + 1) / 2);
    std::memcpy(units.data(), raw.data(), raw.size());
    FUZZ_CHECK(ZELMICSPI_GetLogLine(units.data(), size_bytes) == ZELMICSPI_OK);
    std::vector<std::uint8_t> after(raw.size());
    std::memcpy(after.data(), units.data(), after.size());
    // Nothing beyond the size, and below 2 bytes nothing at all.
    const std::size_t written = size_bytes < 2 ? 0 : size_bytes;
    for (std::size_t i = written; i < after.size(); ++i)
        FUZZ_CHECK(after[i] == 0xA5);
    if (size_bytes >= 2) {
        bool terminated = false;
        for (std::size_t i = 0; i < size_bytes / 2 && !terminated; ++i)
            terminated = units[i] == 0;
        FUZZ_CHECK(terminated);
    }
}

void call(FuzzedDataProvider &in)
{
    Device device;
    device.handle = pick_handle(in);
    // Any handle with the serial bit goes to the serial transport.
    device.serial = (device.handle & QUENVOSERIAL_HANDLE_BIT) != 0;
    if (device.serial)
        script_serial(in);
    else
        script_usb(in);

    const std::size_t writes_before = scripted::usb_writes().size();
    const std::size_t reads_before = scripted::usb_reads();
    const std::size_t serial_before = scripted::serial_calls().size();
    const std::size_t pending_before = scripted::usb_pending_bytes();
    refused = false;

    const std::uint32_t command = in.ConsumeBool() ? in.ConsumeIntegral<std::uint16_t>()
                                                   : in.PickValueInArray({ZELMICSPI_CMD_SERIAL, ZELMICSPI_CMD_NO2_ADDITION,
                                                                          ZELMICSPI_CMD_O2REF, ZELMICSPI_CMD_LIST_BOX});
    const Bytes payload = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 24));
    const std::uint32_t capacity = in.ConsumeIntegralInRange<std::uint32_t>(0, 64);

    switch (in.ConsumeIntegralInRange(0, 18)) {
    case 0: {
        Exact request(payload.size());
        if (!payload.empty())
            std::memcpy(request.bytes, payload.data(), payload.size());
        Exact reply(capacity);
        std::uint32_t received = sentinel32;
        const std::int32_t result = ZELMICSPI_TransceiveData(device.handle, payload.empty() ? nullptr : request.bytes,
                                                             static_cast<std::uint32_t>(payload.size()), reply.bytes,
                                                             capacity, &received);
        FUZZ_CHECK(received == sentinel32 || received <= capacity);
        if (refused)
            FUZZ_CHECK(result == ZELMICSPI_ERR_LENGTH);
        // Set once the reply is in: a refused handle or a failed write leaves
        // it alone (a read error may come after, while a surplus is drained).
        if (!device.serial && (result == ZELMICSPI_ERR_HANDLE || result == ZELMICSPI_ERR_WRITE))
            FUZZ_CHECK(received == sentinel32);
        // The caller's request is never rewritten in place.
        FUZZ_CHECK(payload.empty() || std::memcmp(request.bytes, payload.data(), payload.size()) == 0);
        break;
    }
    case 1:
        ZELMICSPI_Close(device.handle);
        break;
    case 2:
        ZELMICSPI_SetTimeout(device.handle, in.ConsumeIntegral<std::uint32_t>());
        break;
    case 3: {
        std::uint16_t ident = 0xA5A5;
        ZELMICSPI_GetIdent(device.handle, &ident);
        FUZZ_CHECK(ident == 0xA5A5 || ident == zelmic::process::current_ident.load());
        break;
    }
    case 4: {
        std::uint32_t number = sentinel32;
        if (ZELMICSPI_GetSerialNumber(device.handle, &number) == ZELMICSPI_OK)
            FUZZ_CHECK(number == zelmic::process::current_serial_number.load());
        else
            FUZZ_CHECK(number == sentinel32);
        break;
    }
    case 5: {
        std::int32_t value = static_cast<std::int32_t>(sentinel32);
        if (ZELMICSPI_CallMethod(device.handle, &value, command, payload.empty() ? nullptr : payload.data(),
                                 static_cast<std::uint32_t>(payload.size())) != ZELMICSPI_OK)
            FUZZ_CHECK(value == static_cast<std::int32_t>(sentinel32));
        break;
    }
    case 6: {
        Exact serial(4);
        ZELMICSPI_GetSerialNumberBox(device.handle, serial.bytes);
        break;
    }
    case 7:
    case 8: {
        zelmicspi_record7 record{};
        for (std::size_t i = 0; i < sizeof record.bytes && i < payload.size(); ++i)
            record.bytes[i] = payload[i];
        if (in.ConsumeBool())
            ZELMICSPI_SetNO2Addition(device.handle, record);
        else
            ZELMICSPI_SetO2Ref(device.handle, record);
        break;
    }
    case 9: {
        zelmicspi_record7 record{};
        if (in.ConsumeBool())
            ZELMICSPI_GetNO2Addition(device.handle, &record);
        else
            ZELMICSPI_GetO2Ref(device.handle, &record);
        break;
    }
    case 10: {
        const std::uint32_t entries = capacity / 2;
        std::uint8_t leading = 0xA5;
        Exact list(2 * entries);
        const std::int32_t result = ZELMICSPI_GetBoxList(device.handle, &leading, list.bytes, entries);
        if (result == ZELMICSPI_ERR_EMPTY) {
            FUZZ_CHECK(leading == 0xA5);
            for (std::size_t i = 0; i < list.size; ++i)
                FUZZ_CHECK(list.bytes[i] == 0xA5);
        }
        break;
    }
    case 11:
        ZELMICSPI_StartLogging();
        logging = true;
        break;
    case 12:
        check_log_line(in);
        break;
    case 13:
        ZELMICSPI_SetLogCallback(reinterpret_cast<void *>(static_cast<std::uintptr_t>(in.ConsumeIntegral<std::uint32_t>())));
        break;
    case 14: {
        std::u16string prefix;
        for (std::uint8_t byte : in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 300)))
            prefix.push_back(static_cast<char16_t>(byte ? byte : 0x263A));
        LogData(in.ConsumeBool() ? prefix.c_str() : nullptr, payload.empty() ? nullptr : payload.data(),
                static_cast<std::uint32_t>(payload.size()));
        break;
    }
    case 15: {
        Exact buffer(capacity);
        std::uint32_t received = in.ConsumeBool() ? 0 : sentinel32;
        const std::uint32_t before = received;
        const std::int32_t result = SimpleRead(device.handle, command, buffer.bytes, capacity, &received);
        FUZZ_CHECK(received == before || received <= capacity);
        if (refused)
            FUZZ_CHECK(result == ZELMICSPI_ERR_LENGTH);
        break;
    }
    case 16:
        SimpleWrite(device.handle, command, payload.data(), static_cast<std::uint32_t>(payload.size()));
        break;
    default: {
        const bool zeros = in.ConsumeBool();
        const std::uint32_t rx_size = in.ConsumeBool() ? 0 : capacity;
        Exact rx(rx_size ? rx_size : 8);
        std::uint32_t received = 0;
        SimpleReadWrite(device.handle, command, in.ConsumeBool(), zeros ? nullptr : payload.data(),
                        static_cast<std::uint32_t>(payload.size()), rx.bytes, rx_size, &received);
        if (rx_size == 0) {
            for (std::size_t i = 0; i < rx.size; ++i)
                FUZZ_CHECK(rx.bytes[i] == 0xA5);
        } else {
            FUZZ_CHECK(received <= rx_size);
        }
        break;
    }
    }

    // One exchange at most: a header and a data write, one transceive, and
    // reads that each take a byte or an error, or end the exchange.
    FUZZ_CHECK(scripted::usb_writes().size() - writes_before <= 2);
    FUZZ_CHECK(scripted::serial_calls().size() - serial_before <= 1);
    FUZZ_CHECK(scripted::usb_reads() - reads_before <= pending_before + read_surprises + 1);
}

char directory[] = "/tmp/zelmic-fuzz-XXXXXX";

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The trace file goes to a directory of this run's own, removed at exit.
    if (mkdtemp(directory) == nullptr)
        std::abort();
    setenv("TMPDIR", directory, 1);
    zelmic::set_allocation_filter(&refuse_above_obtainable);
    std::atexit([] {
        unlink((std::string(directory) + "/" ZELMICSPI_TRACE_FILE_NAME).c_str());
        rmdir(directory);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    scripted::reset();
    read_surprises = 0;
    scripted::set_block_mode(in.ConsumeBool());
    // Logging can't be switched off: once on, restart the file for every
    // input so that it stays small however long the run. The choice is taken
    // from every input alike, so that an input reads the same alone as after
    // others, and a saved one replays what broke.
    const bool start_logging = in.ConsumeIntegralInRange(0, 7) == 0;
    if (logging || start_logging) {
        ZELMICSPI_StartLogging();
        logging = true;
    }
    for (std::size_t i = 0; i < max_calls && in.remaining_bytes() > 0; ++i)
        call(in);
    return 0;
}
