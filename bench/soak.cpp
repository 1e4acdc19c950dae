// A soak: a bounded run of exchanges through the library and the real
// transports against the simulator, with random faults and reconnects, that
// reports like a benchmark. Run by hand:
//
//     build/bench/zelmicspi_soak [exchanges] [seed]     (default 100000, 1)
//
// It checks that every call returns a documented result within its time-out
// plus a margin, that descriptors and memory stay flat, and that no wrong
// value is reported as success, except through the documented late-reply
// case (a reply that arrived after a time-out taken as the next exchange's),
// which it counts. Exits non-zero if a check failed.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "open_descriptors.h"
#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "simulator.h"
#include "zelmicspi.h"

namespace sim = zelmic::sim;
using Clock = std::chrono::steady_clock;
using zelmic::diagnostics::open_descriptors;

namespace {

constexpr std::uint32_t usb_timeout_ms = 150;
constexpr std::uint32_t serial_timeout_ms = 1000;  // the library's, outside block mode
constexpr std::uint32_t block_timeout_ms = 10000;  // in block mode
constexpr long long margin_ms = 500;

enum class Line { usb, serial, block };

long resident_kib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool documented(std::int32_t result)
{
    return (result <= 0 && result >= ZELMICSPI_ERR_EXCEPTION) ||
           (result <= QUENVO_ERR_HANDLE && result >= QUENVO_ERR_ARGUMENT) || (result >= sim::status_bad_request && result <= sim::status_read_only);
}

struct Tally {
    std::uint64_t calls = 0;
    std::uint64_t ok = 0;
    std::uint64_t failed = 0;
    std::uint64_t faults = 0;
    std::uint64_t reconnects = 0;
    std::uint64_t late_replies = 0;  // a wrong value while out of step after a failure: the documented case
    std::uint64_t wrong_values = 0;  // a wrong value reported as success at any other time
    std::uint64_t undocumented = 0;  // a result no header names
    std::uint64_t too_slow = 0;      // longer than its time-out plus the margin
    long long slowest_ms = 0;
};

class Soak {
public:
    explicit Soak(std::uint32_t seed) : random_(seed), seed_(seed) {}

    int run(std::uint64_t exchanges)
    {
        connect(Line::usb);
        // Warm up, then take the figures that must stay flat.
        for (int i = 0; i < 200; ++i)
            exchange();
        const std::size_t descriptors_before = open_descriptors();
        const long memory_before = resident_kib();
        const std::uint64_t warm_up_calls = tally_.calls;
        const auto start = Clock::now();
        while (tally_.calls < exchanges) {
            const unsigned roll = pick(1000);
            if (roll < 2) {
                reconnect();
            } else if (roll < 4) {
                inject_fault();
                exchange();
                simulator_->set_faults({});
            } else {
                exchange();
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::size_t descriptors_after = open_descriptors();
        const long memory_after = resident_kib();
        disconnect();

        // The rate over the calls timed, the warm-up's left out.
        std::printf("soak: %llu exchanges in %.1f s (%.0f/s), seed %u\n", ull(tally_.calls), seconds,
                    static_cast<double>(tally_.calls - warm_up_calls) / seconds, seed_);
        std::printf("  succeeded %llu, failed %llu (%llu injected faults, %llu reconnects over USB, serial and block mode)\n",
                    ull(tally_.ok), ull(tally_.failed), ull(tally_.faults), ull(tally_.reconnects));
        std::printf("  late replies taken as the next exchange's (documented): %llu\n", ull(tally_.late_replies));
        std::printf("  wrong values reported as success otherwise: %llu\n", ull(tally_.wrong_values));
        std::printf("  undocumented results: %llu; calls over their time-out + %lld ms: %llu (slowest %lld ms)\n",
                    ull(tally_.undocumented), margin_ms, ull(tally_.too_slow), tally_.slowest_ms);
        std::printf("  descriptors %zu -> %zu, resident memory %ld -> %ld KiB\n", descriptors_before,
                    descriptors_after, memory_before, memory_after);
        const bool flat = descriptors_after <= descriptors_before && memory_after <= memory_before + 1024;
        const bool clean = tally_.wrong_values == 0 && tally_.undocumented == 0 && tally_.too_slow == 0 && flat;
        std::printf("  %s\n", clean ? "clean" : "FAILED");
        return clean ? 0 : 1;
    }

private:
    static unsigned long long ull(std::uint64_t value) { return static_cast<unsigned long long>(value); }

    unsigned pick(unsigned below) { return std::uniform_int_distribution<unsigned>(0, below - 1)(random_); }

    void connect(Line line)
    {
        line_ = line;
        sim::Options options;
        options.framing = line == Line::usb ? sim::Framing::usb : sim::Framing::serial;
        options.block_mode = line == Line::block;
        simulator_ = std::make_unique<sim::Simulator>(options);
        simulator_->start();
        std::int32_t opened;
        if (line == Line::usb) {
            opened = QUENVOUSB_Open(simulator_->device_path().c_str(), 0, &handle_);
            if (opened == QUENVO_OK)
                opened = ZELMICSPI_SetTimeout(handle_, usb_timeout_ms);
        } else {
            QUENVOSERIAL_SetBlockmode(line == Line::block ? 1 : 0);
            opened = QUENVOSERIAL_Open(simulator_->device_path().c_str(), 0, &handle_);
        }
        if (opened != QUENVO_OK) {
            std::fprintf(stderr, "soak: can't open the simulator's line: %d\n", opened);
            std::exit(2);
        }
        std::uint16_t ident = 0;
        std::uint32_t serial_number = 0;
        if (ZELMICSPI_GetIdent(handle_, &ident) != 0 || ZELMICSPI_GetSerialNumber(handle_, &serial_number) != 0) {
            std::fprintf(stderr, "soak: the simulator was not identified\n");
            std::exit(2);
        }
        expected_ = simulator_->instrument();
        out_of_step_ = false;
        maybe_written_.reset();
    }

    void disconnect()
    {
        ZELMICSPI_Close(handle_);
        simulator_.reset();
    }

    void reconnect()
    {
        ++tally_.reconnects;
        disconnect();
        const Line lines[] = {Line::usb, Line::serial, Line::block};
        connect(lines[pick(3)]);
    }

    void inject_fault()
    {
        ++tally_.faults;
        sim::Faults faults;
        switch (pick(5)) {
        case 0:
            faults.no_reply = true;
            break;
        case 1: // late: after the USB time-out, within the serial ones
            faults.delay_ms = usb_timeout_ms + 50;
            break;
        case 2:
            faults.truncate_to = static_cast<std::int32_t>(1 + pick(8));
            break;
        case 3:
            faults.extra_bytes = 1 + pick(16);
            break;
        default:
            faults.stray_bytes = 1 + pick(4);
            break;
        }
        simulator_->set_faults(faults);
    }

    std::uint32_t timeout_ms() const
    {
        return line_ == Line::usb ? usb_timeout_ms : line_ == Line::serial ? serial_timeout_ms : block_timeout_ms;
    }

    // One call, its result and value checked against the instrument.
    void exchange()
    {
        ++tally_.calls;
        std::int32_t result = 0;
        bool value_right = true;
        const auto start = Clock::now();
        switch (pick(4)) {
        case 0: {
            zelmicspi_record7 record{};
            result = ZELMICSPI_GetNO2Addition(handle_, &record);
            value_right = std::equal(std::begin(record.bytes), std::end(record.bytes), expected_.no2_addition.begin());
            // A write that failed may still have reached the instrument.
            if (!value_right && result == 0 && maybe_written_ &&
                std::equal(std::begin(record.bytes), std::end(record.bytes), maybe_written_->begin())) {
                expected_.no2_addition = *maybe_written_;
                value_right = true;
            }
            if (result == 0 && value_right)
                maybe_written_.reset();
            break;
        }
        case 1: {
            zelmicspi_record7 record{};
            result = ZELMICSPI_GetO2Ref(handle_, &record);
            value_right = std::equal(std::begin(record.bytes), std::end(record.bytes), expected_.o2_reference.begin());
            break;
        }
        case 2: {
            std::uint8_t serial[4] = {};
            result = ZELMICSPI_GetSerialNumberBox(handle_, serial);
            value_right = std::equal(std::begin(serial), std::end(serial), expected_.box_serial.begin());
            break;
        }
        default: {
            zelmicspi_record7 record{};
            for (auto &byte : record.bytes)
                byte = static_cast<std::uint8_t>(pick(256));
            result = ZELMICSPI_SetNO2Addition(handle_, record);
            std::array<std::uint8_t, 7> written{};
            std::copy(std::begin(record.bytes), std::end(record.bytes), written.begin());
            if (result == 0) {
                expected_.no2_addition = written;
                maybe_written_.reset();
            } else {
                maybe_written_ = written;
            }
            break;
        }
        }
        const long long elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        tally_.slowest_ms = std::max(tally_.slowest_ms, elapsed);
        if (elapsed > timeout_ms() + margin_ms)
            ++tally_.too_slow;
        // Out of step, a late reply's bytes may be read as a status word.
        if (!documented(result) && !out_of_step_)
            ++tally_.undocumented;
        if (result == 0) {
            ++tally_.ok;
            if (!value_right)
                ++(out_of_step_ ? tally_.late_replies : tally_.wrong_values);
        } else {
            ++tally_.failed;
        }
        if (out_of_step_ && ++calls_out_of_step_ >= 20)
            recover();
        // After a failure the rest of a reply may still be on its way. Half
        // the time the soak recovers at once, as the header shows; otherwise
        // it carries on out of step for a while, and counts what it takes
        // for replies.
        if (result != 0) {
            if (out_of_step_ || pick(2) == 0) {
                recover();
            } else {
                out_of_step_ = true;
                calls_out_of_step_ = 0;
            }
        }
    }

    // The recovery after ZELMICSPI_ERR_READ the header shows: wait for the
    // line to go quiet, then discard what is left. The serial transport
    // discards stale input before every exchange itself.
    void recover()
    {
        if (line_ == Line::usb) {
            std::uint8_t scratch[256];
            std::uint32_t count = 0;
            QUENVOUSB_SetTimeout(handle_, 500);
            do {
                count = 0;
            } while (QUENVOUSB_Read(handle_, scratch, sizeof scratch, &count) == QUENVO_OK && count > 0);
            QUENVOUSB_Purge(handle_);
            QUENVOUSB_SetTimeout(handle_, usb_timeout_ms);
        }
        out_of_step_ = false;
    }

    std::mt19937 random_;
    std::uint32_t seed_;
    Line line_ = Line::usb;
    std::unique_ptr<sim::Simulator> simulator_;
    std::uint32_t handle_ = 0;
    sim::Instrument expected_;
    bool out_of_step_ = false;
    int calls_out_of_step_ = 0;
    std::optional<std::array<std::uint8_t, 7>> maybe_written_;
    Tally tally_;
};

} // namespace

int main(int argc, char **argv)
{
    const std::uint64_t exchanges = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1);
    return Soak(seed).run(exchanges);
}
