// What an exchange through the library costs over a pty, set beside the least
// a program could spend on the same bytes, in one run:
//
//   reply sizes    SimpleRead of 8 B to 64 KiB through the library and the
//                  real USB transport, against a raw ping-pong of the same
//                  frames with plain write/read (the request in one write,
//                  in two as the frame link sends it, and in two with a poll
//                  before each read, as a read that keeps a time-out waits)
//   threads        1, 2, 4 and 8 threads calling on one handle: throughput
//                  against one thread, how long a call waits (p50, p99,
//                  max), the most exchanges others made during one call, and
//                  the longest run of exchanges by one thread
//   cost           the same counts: client CPU and voluntary context
//                  switches per exchange (thread_costs.h)
//   one core       the same counts with every client thread on one CPU
//   trace file     8-byte replies with the trace file on against off
//
// Throughput figures come from interleaved slices: each round runs every
// contender for a short slice in turn, a ratio is taken within the round, and
// the median of the rounds is reported, so that whatever else the machine
// does meets all contenders alike.
//
//   zelmicspi_bench [--rounds N] [--slice-ms N] [--rows sizes,threads,cost,one-core,trace]
//   zelmicspi_bench --instructions     user instructions per exchange of the
//                                      client thread, counted by callgrind
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "callgrind.h"
#include "figures.h"
#include "quenvoUSB.h"
#include "simulator.h"
#include "thread_costs.h"
#include "usb_frame.h"
#include "wire_format.h"
#include "zelmicspi.h"

namespace {

namespace wire = zelmic::wire;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

const std::uint32_t reply_sizes[] = {8, 512, 4096, 65536};

// The stored value a size is read from: one code per size.
std::uint16_t code_for(std::uint32_t size)
{
    std::uint16_t code = 0x3000;
    for (std::uint32_t s : reply_sizes) {
        if (s == size)
            return code;
        ++code;
    }
    return 0x3FFF;
}

zelmic::sim::Options options_with_replies()
{
    zelmic::sim::Options options;
    for (std::uint32_t size : reply_sizes) {
        Bytes value(size);
        for (std::uint32_t i = 0; i < size; ++i)
            value[i] = static_cast<std::uint8_t>(i * 7 + 1);
        options.instrument.store[code_for(size)] = value;
    }
    return options;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The library's side: a simulator and the library's handle to it,
// identified, so that command requests carry the instrument's identity.
class LibrarySide {
public:
    LibrarySide() : sim_(options_with_replies())
    {
        sim_.start();
        if (QUENVOUSB_Open(sim_.device_path().c_str(), 0, &handle_) != QUENVO_OK)
            return;
        std::uint16_t ident = 0;
        std::uint32_t serial = 0;
        ok_ = ZELMICSPI_GetIdent(handle_, &ident) == ZELMICSPI_OK &&
              ZELMICSPI_GetSerialNumber(handle_, &serial) == ZELMICSPI_OK;
    }
    ~LibrarySide()
    {
        ZELMICSPI_Close(handle_);
        sim_.stop();
    }

    bool ok() const { return ok_; }
    std::uint32_t handle() const { return handle_; }

    // One SimpleRead of size bytes into buffer.
    bool exchange(std::uint32_t size, std::uint8_t *buffer) const
    {
        std::uint32_t received = 0;
        return SimpleRead(handle_, code_for(size), buffer, size, &received) == ZELMICSPI_OK && received == size;
    }

private:
    zelmic::sim::Simulator sim_;
    std::uint32_t handle_ = ZELMICSPI_INVALID_HANDLE;
    bool ok_ = false;
};

// The raw side: a simulator of its own (the transport holds the library's
// pty exclusively) driven with plain write and blocking read.
class RawSide {
public:
    RawSide() : sim_(options_with_replies())
    {
        // Built once, so that the loop spends nothing on them.
        for (std::uint32_t size : reply_sizes)
            requests_[size] = request_frame(code_for(size));
        sim_.start();
        fd_ = ::open(sim_.device_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~RawSide()
    {
        if (fd_ >= 0)
            ::close(fd_);
        sim_.stop();
    }

    bool ok() const { return fd_ >= 0; }

    // How the loop writes and reads: the request in one write or in two (as
    // the frame link sends header and data), and each read blocking or after
    // a poll, as a read that keeps a time-out must wait.
    enum class Loop { one_write, two_writes, two_writes_polled };

    // The request frame of a read of size's code, then the reply frame read
    // until whole into buffer (the frame header and size bytes).
    bool exchange(std::uint32_t size, std::uint8_t *buffer, Loop loop) const
    {
        constexpr std::size_t header = wire::frame_header_size;
        const Bytes &request = requests_.at(size);
        if (loop != Loop::one_write) {
            if (::write(fd_, request.data(), header) != static_cast<ssize_t>(header) ||
                ::write(fd_, request.data() + header, request.size() - header) !=
                    static_cast<ssize_t>(request.size() - header))
                return false;
        } else if (::write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
            return false;
        }
        // The bytes land in buffer; the decoder only follows the frame, and
        // keeps none of them.
        quenvo::usb_frame::Decoder reply(0);
        const std::size_t room = header + static_cast<std::size_t>(size);
        std::size_t got = 0;
        while (reply.state() == quenvo::usb_frame::Decoder::State::need_more && got < room) {
            pollfd ready{fd_, POLLIN, 0};
            if (loop == Loop::two_writes_polled && ::poll(&ready, 1, poll_timeout_ms) != 1)
                return false;
            const ssize_t n = ::read(fd_, buffer + got, room - got);
            if (n <= 0)
                return false;
            reply.feed(buffer + got, static_cast<std::size_t>(n));
            got += static_cast<std::size_t>(n);
        }
        return reply.state() == quenvo::usb_frame::Decoder::State::complete && reply.length() == size;
    }

private:
    static constexpr int poll_timeout_ms = 1000;

    // A read of code, stamped with the instrument's identity, in its frame.
    Bytes request_frame(std::uint16_t code) const
    {
        std::uint8_t command[wire::command_header_size] = {wire::command_lead_byte};
        wire::store_le16(command + wire::command_ident_offset, instrument_.ident);
        wire::store_le32(command + wire::command_serial_number_offset, instrument_.serial_number);
        wire::store_le16(command + wire::command_word_offset, code);
        return quenvo::usb_frame::encode(command, sizeof command);
    }

    zelmic::sim::Simulator sim_;
    zelmic::sim::Instrument instrument_ = zelmic::sim::Options{}.instrument;
    std::map<std::uint32_t, Bytes> requests_;
    int fd_ = -1;
};

struct Settings {
    int rounds = 15;
    double slice_s = 0.05;
    std::string rows = "sizes,threads,cost,one-core,trace";
    bool wants(const char *row) const { return rows.find(row) != std::string::npos; }
};

const char *verdict(bool met) { return met ? "meets" : "MISSES"; }

// ---- reply sizes ----------------------------------------------------------

void reply_sizes_row(const Settings &settings, const LibrarySide &lib, const RawSide &raw)
{
    using Loop = RawSide::Loop;
    // The library first, then the raw loops it is set against.
    constexpr int contenders = 4;
    const Loop loops[contenders - 1] = {Loop::one_write, Loop::two_writes, Loop::two_writes_polled};
    std::printf("\nReply size: library against a raw ping-pong of the same frames (exchanges/s, medians of %d rounds)\n",
                settings.rounds);
    std::printf("  %8s %10s %10s %10s %10s %11s %11s %11s   aim: lib/raw 1wr >= 0.95\n", "reply", "library",
                "raw 1 wr", "raw 2 wr", "raw 2+poll", "lib/raw 1wr", "lib/raw 2wr", "lib/2+poll");
    for (std::uint32_t size : reply_sizes) {
        Bytes buffer(wire::frame_header_size + size);
        std::vector<double> rates[contenders], ratios[contenders - 1];
        for (int round = 0; round < settings.rounds; ++round) {
            double r[contenders] = {};
            // A different order each round, so that no contender always
            // follows the same one.
            for (int k = 0; k < contenders; ++k) {
                const int c = (round + k) % contenders;
                r[c] = c == 0 ? bench::rate(settings.slice_s, [&] { return lib.exchange(size, buffer.data()); })
                              : bench::rate(settings.slice_s, [&] { return raw.exchange(size, buffer.data(), loops[c - 1]); });
                if (r[c] == 0) {
                    std::printf("  %8u exchange failed\n", size);
                    return;
                }
            }
            for (int c = 0; c < contenders; ++c)
                rates[c].push_back(r[c]);
            for (int c = 1; c < contenders; ++c)
                ratios[c - 1].push_back(r[0] / r[c]);
        }
        std::printf("  %8u %10.0f %10.0f %10.0f %10.0f %11.3f %11.3f %11.3f   %s\n", size, bench::median(rates[0]),
                    bench::median(rates[1]), bench::median(rates[2]), bench::median(rates[3]),
                    bench::median(ratios[0]), bench::median(ratios[1]), bench::median(ratios[2]),
                    verdict(bench::median(ratios[0]) >= 0.95));
    }
}

// ---- threads on one handle --------------------------------------------------

struct ThreadFigures {
    std::vector<double> ratio_to_one; // per round
    std::vector<double> rates;
    std::vector<std::uint32_t> waits_us; // every call's time in SimpleRead
    std::uint64_t most_others = 0;       // most exchanges by others during one call
    std::uint64_t longest_streak = 0;    // most exchanges in a row by one thread
};

// n threads call for one slice. Returns exchanges per second, 0 on failure.
double thread_round(const Settings &settings, const LibrarySide &lib, int n, ThreadFigures &figures)
{
    constexpr std::uint32_t size = 8;
    constexpr std::size_t order_capacity = 1u << 20;
    std::vector<std::uint8_t> order(order_capacity);
    std::atomic<std::uint64_t> done{0};
    std::atomic<bool> go{false}, stop{false}, failed{false};
    std::vector<std::vector<std::uint32_t>> waits(static_cast<std::size_t>(n));
    std::vector<std::uint64_t> most_others(static_cast<std::size_t>(n), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t) {
        threads.emplace_back([&, t] {
            std::uint8_t buffer[size];
            auto &my_waits = waits[static_cast<std::size_t>(t)];
            my_waits.reserve(1u << 16);
            while (!go.load())
                std::this_thread::yield();
            while (!stop.load()) {
                const std::uint64_t before = done.load();
                const auto start = Clock::now();
                if (!lib.exchange(size, buffer)) {
                    failed.store(true);
                    return;
                }
                const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
                const std::uint64_t index = done.fetch_add(1);
                if (index < order_capacity)
                    order[index] = static_cast<std::uint8_t>(t);
                my_waits.push_back(static_cast<std::uint32_t>(waited.count()));
                auto &most = most_others[static_cast<std::size_t>(t)];
                most = std::max(most, index - before);
            }
        });
    }
    const auto start = Clock::now();
    go.store(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(settings.slice_s * 2));
    stop.store(true);
    for (auto &thread : threads)
        thread.join();
    const double elapsed = seconds_since(start);
    if (failed.load())
        return 0;
    const std::uint64_t total = done.load();
    std::uint64_t streak = 0;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(total, order_capacity);) {
        std::uint64_t j = i;
        while (j < total && j < order_capacity && order[j] == order[i])
            ++j;
        streak = std::max(streak, j - i);
        i = j;
    }
    figures.longest_streak = std::max(figures.longest_streak, streak);
    for (int t = 0; t < n; ++t) {
        const auto &w = waits[static_cast<std::size_t>(t)];
        figures.waits_us.insert(figures.waits_us.end(), w.begin(), w.end());
        figures.most_others = std::max(figures.most_others, most_others[static_cast<std::size_t>(t)]);
    }
    return static_cast<double>(total) / elapsed;
}

void threads_row(const Settings &settings, const LibrarySide &lib)
{
    const int counts[] = {1, 2, 4, 8};
    ThreadFigures figures[4];
    for (int round = 0; round < settings.rounds; ++round) {
        double rates[4] = {};
        for (int k = 0; k < 4; ++k) {
            const int i = (round + k) % 4;
            rates[i] = thread_round(settings, lib, counts[i], figures[i]);
            if (rates[i] == 0) {
                std::printf("\nThreads: an exchange failed\n");
                return;
            }
        }
        for (int i = 0; i < 4; ++i) {
            figures[i].rates.push_back(rates[i]);
            figures[i].ratio_to_one.push_back(rates[i] / rates[0]);
        }
    }
    std::printf("\nThreads on one handle, 8-byte replies (medians of %d rounds; waits over every call)\n",
                settings.rounds);
    std::printf("  %7s %10s %8s %9s %9s %9s %12s %8s   aims: x1 >= 0.95, most by others <= 2 x threads\n",
                "threads", "ex/s", "vs 1", "wait p50", "p99", "max", "most others", "streak");
    for (int i = 0; i < 4; ++i) {
        ThreadFigures &f = figures[i];
        std::sort(f.waits_us.begin(), f.waits_us.end());
        const double ratio = bench::median(f.ratio_to_one);
        const bool met = ratio >= 0.95 && f.most_others <= 2u * static_cast<unsigned>(counts[i]);
        std::printf("  %7d %10.0f %8.3f %7u us %6u us %6u us %12llu %8llu   %s\n", counts[i], bench::median(f.rates),
                    ratio, bench::percentile(f.waits_us, 0.50), bench::percentile(f.waits_us, 0.99),
                    f.waits_us.empty() ? 0u : f.waits_us.back(), static_cast<unsigned long long>(f.most_others),
                    static_cast<unsigned long long>(f.longest_streak), verdict(met));
    }
}

// ---- trace file -------------------------------------------------------------

// The trace file goes to a directory of our own, not the shared /tmp one.
const std::string &trace_directory()
{
    static const std::string directory = [] {
        char name[] = "/tmp/zelmicspi-bench-XXXXXX";
        const char *made = ::mkdtemp(name);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return directory;
}

std::string trace_file() { return trace_directory() + "/" ZELMICSPI_TRACE_FILE_NAME; }

std::size_t lines_in(const std::string &path)
{
    std::ifstream file(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(file, line);)
        ++lines;
    return lines;
}

// One trace line the way the trace file takes it: open, append, close.
bool append_one_line(const std::string &path)
{
    static const char line[] = "<<< 01 08 0F 16 1D 24 2B 32 \r\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, line, sizeof line - 1) == static_cast<ssize_t>(sizeof line - 1);
    ::close(fd);
    return ok;
}

// The trace file can't be switched off again, so the rounds without it come
// first; each slice of the library is set beside a raw slice of the same
// round, and the two phases are compared through those ratios.
void trace_row(const Settings &settings, const LibrarySide &lib, const RawSide &raw)
{
    constexpr std::uint32_t size = 8;
    std::uint8_t buffer[wire::frame_header_size + size];
    std::vector<double> off, on, off_ratio, on_ratio, append_rates;
    for (int phase = 0; phase < 2; ++phase) {
        if (phase == 1)
            ZELMICSPI_StartLogging();
        for (int round = 0; round < settings.rounds; ++round) {
            const double l = bench::rate(settings.slice_s, [&] { return lib.exchange(size, buffer); });
            const double r = bench::rate(settings.slice_s, [&] { return raw.exchange(size, buffer, RawSide::Loop::two_writes); });
            if (l == 0 || r == 0) {
                std::printf("\nTrace file: an exchange failed\n");
                return;
            }
            (phase == 0 ? off : on).push_back(l);
            (phase == 0 ? off_ratio : on_ratio).push_back(l / r);
        }
    }
    // Lines per exchange: one more exchange, counted by the file it leaves.
    const std::size_t before = lines_in(trace_file());
    lib.exchange(size, buffer);
    const std::size_t per_exchange = lines_in(trace_file()) - before;
    const std::string scratch = trace_directory() + "/append.txt";
    for (int round = 0; round < settings.rounds; ++round)
        append_rates.push_back(bench::rate(settings.slice_s, [&] { return append_one_line(scratch); }));
    std::remove(scratch.c_str());

    const double ratio = bench::median(on_ratio) / bench::median(off_ratio);
    const double append_us = 1e6 / bench::median(append_rates);
    const double off_us = 1e6 / bench::median(off);
    std::printf("\nTrace file, 8-byte replies (medians of %d rounds, each against a raw slice of its round)\n",
                settings.rounds);
    std::printf("  off %9.0f ex/s   on %9.0f ex/s   on/off %.3f   aim >= 0.85   %s\n", bench::median(off),
                bench::median(on), ratio, verdict(ratio >= 0.85));
    std::printf("  %zu lines an exchange; one open/append/close %.2f us; off + lines x append = %.2f us, "
                "so at most %.3f\n",
                per_exchange, append_us, off_us + static_cast<double>(per_exchange) * append_us,
                off_us / (off_us + static_cast<double>(per_exchange) * append_us));
}

// ---- instructions ----------------------------------------------------------

// The loop callgrind counts (by name: keep it out of line). The simulator's
// thread never runs it, so only the client's instructions are counted.
__attribute__((noinline)) bool zelmicspi_bench_measured_exchanges(const LibrarySide *lib, const RawSide *raw,
                                                                  std::uint32_t size, std::uint32_t count,
                                                                  std::uint8_t *buffer)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        if (lib != nullptr ? !lib->exchange(size, buffer) : !raw->exchange(size, buffer, RawSide::Loop::two_writes))
            return false;
    }
    return true;
}

int instructions_child(const std::string &kind, std::uint32_t size, std::uint32_t count)
{
    Bytes buffer(wire::frame_header_size + size);
    std::unique_ptr<LibrarySide> lib;
    std::unique_ptr<RawSide> raw;
    if (kind == "lib") {
        lib = std::make_unique<LibrarySide>();
        if (!lib->ok())
            return 1;
    } else {
        raw = std::make_unique<RawSide>();
        if (!raw->ok())
            return 1;
    }
    // A few first, so that nothing done once (first touches, lazy binding)
    // is counted.
    for (int i = 0; i < 5; ++i) {
        if (lib ? !lib->exchange(size, buffer.data()) : !raw->exchange(size, buffer.data(), RawSide::Loop::two_writes))
            return 1;
    }
    return zelmicspi_bench_measured_exchanges(lib.get(), raw.get(), size, count, buffer.data()) ? 0 : 1;
}

int instructions_report(const char *self)
{
    std::printf("Client user instructions per exchange (callgrind; the difference of %u and %u exchanges)\n",
                bench::callgrind::first_count, bench::callgrind::second_count);
    struct Row {
        const char *kind;
        std::uint32_t size;
        double aim;
    };
    const Row rows[] = {{"lib", 8, 2500}, {"raw", 8, 0}, {"lib", 65536, 100000}, {"raw", 65536, 0}};
    for (const Row &row : rows) {
        double per = 0;
        if (!bench::callgrind::per_exchange(self, row.kind, row.size, "zelmicspi_bench_measured_exchanges", per)) {
            std::printf("  %s %u: callgrind run failed (is valgrind installed?)\n", row.kind, row.size);
            return 1;
        }
        if (row.aim > 0)
            std::printf("  library, %5u-byte reply %10.0f   aim <= %.0f   %s\n", row.size, per, row.aim,
                        verdict(per <= row.aim));
        else
            std::printf("  raw loop, %5u-byte reply %9.0f\n", row.size, per);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("TMPDIR", trace_directory().c_str(), 1);
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == bench::callgrind::child_flag && i + 3 < argc) {
            const int status = instructions_child(argv[i + 1], static_cast<std::uint32_t>(std::atoi(argv[i + 2])),
                                                  static_cast<std::uint32_t>(std::atoi(argv[i + 3])));
            ::rmdir(trace_directory().c_str());
            return status;
        }
        if (arg == "--instructions") {
            // valgrind is given the program's own file, whatever the
            // working directory or the name it was started by.
            char self[4096] = {};
            const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
            const int status = instructions_report(n > 0 ? self : argv[0]);
            ::rmdir(trace_directory().c_str());
            return status;
        }
        if (arg == "--rounds" && i + 1 < argc) {
            settings.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--rows" && i + 1 < argc) {
            settings.rows = argv[++i];
        } else if (arg == "--slice-ms" && i + 1 < argc) {
            settings.slice_s = std::max(1, std::atoi(argv[++i])) / 1000.0;
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--slice-ms N] [--rows sizes,threads,cost,one-core,trace] | --instructions\n", argv[0]);
            return 2;
        }
    }

    int status = 0;
    {
        LibrarySide lib;
        RawSide raw;
        if (!lib.ok() || !raw.ok()) {
            std::fprintf(stderr, "cannot reach the simulator\n");
            status = 1;
        } else {
            if (settings.wants("sizes"))
                reply_sizes_row(settings, lib, raw);
            if (settings.wants("threads"))
                threads_row(settings, lib);
            const bench::Exchange eight_bytes = [&lib] {
                std::uint8_t buffer[8];
                return lib.exchange(sizeof buffer, buffer);
            };
            if (settings.wants("cost"))
                bench::thread_cost_row(settings.rounds, settings.slice_s, eight_bytes);
            if (settings.wants("one-core"))
                bench::one_core_row(settings.rounds, settings.slice_s, eight_bytes);
            if (settings.wants("trace"))
                trace_row(settings, lib, raw); // last: it leaves the trace file on
        }
    }
    std::remove(trace_file().c_str());
    ::rmdir(trace_directory().c_str());
    return status;
}
