// How much an exchange through the library costs over a pty, compared with
// the least a program could spend on the same bytes.
//
//   Library_GetNO2Addition   the typed call through libzelmicspi and the real
//                            USB transport, against the simulator
//   Transport_UsbCalls       the transport calls the library makes for that
//                            exchange, made directly: what the library's own
//                            work (trace, locking, checks) adds is the gap
//                            between this and the first
//   Raw_PingPong             the same request and reply frames, written and
//                            read with plain write/read on the same kind of pty
//   Raw_PingPong_TwoWrites   the same, with the request's header and data in
//                            two writes as the USB frame link sends them
//   Library_GetNO2Addition_Logging
//                            the typed call with the trace file on
//   Raw_AppendLine           one trace line's open/append/close
//   Library_WaitOutTimeOut   a call whose reply never comes: the CPU it burns
//                            while the 1 s time-out runs out
//
// CPU figures are the calling thread's; the simulator's thread is not in them.
// A summary comparing the figures follows benchmark's own table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quenvoUSB.h"
#include "simulator.h"
#include "zelmicspi.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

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

std::string trace_file() { return trace_directory() + "/zelmicLog.txt"; }

// A simulator on a pty and the library's handle to it, identified so that
// command requests carry the instrument's identity.
class Session {
public:
    Session() : sim_(std::make_unique<zelmic::sim::Simulator>(zelmic::sim::Options{}))
    {
        sim_->start();
        if (QUENVOUSB_Open(sim_->device_path().c_str(), 0, &handle_) != QUENVO_OK)
            return;
        std::uint16_t ident = 0;
        std::uint32_t serial = 0;
        ok_ = ZELMICSPI_GetIdent(handle_, &ident) == ZELMICSPI_OK &&
              ZELMICSPI_GetSerialNumber(handle_, &serial) == ZELMICSPI_OK;
    }
    ~Session()
    {
        ZELMICSPI_Close(handle_);
        sim_->stop();
    }

    bool ok() const { return ok_; }
    std::uint32_t handle() const { return handle_; }
    zelmic::sim::Simulator &sim() { return *sim_; }

private:
    std::unique_ptr<zelmic::sim::Simulator> sim_;
    std::uint32_t handle_ = ZELMICSPI_INVALID_HANDLE;
    bool ok_ = false;
};

void exchanges(benchmark::State &state, std::uint32_t handle)
{
    zelmicspi_record7 record{};
    for (auto _ : state) {
        if (ZELMICSPI_GetNO2Addition(handle, &record) != ZELMICSPI_OK) {
            state.SkipWithError("GetNO2Addition failed");
            break;
        }
        benchmark::DoNotOptimize(record);
    }
    state.counters["exchanges/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

void Library_GetNO2Addition(benchmark::State &state)
{
    Session session;
    if (!session.ok()) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    exchanges(state, session.handle());
}

// The USB request frame of GetNO2Addition for the simulator's instrument.
Bytes no2_request_frame(const zelmic::sim::Instrument &instrument)
{
    const std::uint16_t ident = instrument.ident;
    const std::uint32_t serial = instrument.serial_number;
    return {0x22, 9, 0, 0, 0, 0x4F,
            static_cast<std::uint8_t>(ident), static_cast<std::uint8_t>(ident >> 8),
            static_cast<std::uint8_t>(serial), static_cast<std::uint8_t>(serial >> 8),
            static_cast<std::uint8_t>(serial >> 16), static_cast<std::uint8_t>(serial >> 24),
            static_cast<std::uint8_t>(zelmic::sim::cmd_no2_addition),
            static_cast<std::uint8_t>(zelmic::sim::cmd_no2_addition >> 8)};
}

constexpr std::uint32_t no2_reply_size = 5 + 7;

// The library's calls for one exchange: header and data as two writes, then
// the lead byte, the length and the data as three reads.
void Transport_UsbCalls(benchmark::State &state)
{
    zelmic::sim::Simulator sim({});
    sim.start();
    std::uint32_t handle = 0;
    if (QUENVOUSB_Open(sim.device_path().c_str(), 0, &handle) != QUENVO_OK) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    const Bytes request = no2_request_frame(sim.instrument());
    std::uint8_t reply[16];
    for (auto _ : state) {
        std::uint32_t lead = 0, length = 0, data = 0;
        const bool ok = QUENVOUSB_Write(handle, request.data(), 5) == QUENVO_OK &&
                        QUENVOUSB_Write(handle, request.data() + 5, 9) == QUENVO_OK &&
                        QUENVOUSB_Read(handle, reply, 1, &lead) == QUENVO_OK &&
                        QUENVOUSB_Read(handle, reply + 1, 4, &length) == QUENVO_OK &&
                        QUENVOUSB_Read(handle, reply + 5, 7, &data) == QUENVO_OK;
        if (!ok || lead + length + data != no2_reply_size || reply[0] != 0x22) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    QUENVOUSB_Close(handle);
    state.counters["exchanges/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

// The frames of a GetNO2Addition exchange with plain write and blocking
// reads until the reply frame is whole. One write per request is the floor
// for any implementation; split_writes sends the header and the data in two
// writes, as the USB frame link does, to show what that alone costs.
void raw_ping_pong(benchmark::State &state, bool split_writes)
{
    zelmic::sim::Simulator sim({});
    sim.start();
    const int fd = ::open(sim.device_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    const Bytes request = no2_request_frame(sim.instrument());
    constexpr std::size_t reply_size = no2_reply_size;
    std::uint8_t reply[64];
    for (auto _ : state) {
        const std::size_t first = split_writes ? 5 : request.size();
        if (::write(fd, request.data(), first) != static_cast<ssize_t>(first) ||
            (split_writes && ::write(fd, request.data() + first, request.size() - first) !=
                                 static_cast<ssize_t>(request.size() - first))) {
            state.SkipWithError("write failed");
            break;
        }
        std::size_t got = 0;
        while (got < reply_size) {
            const ssize_t n = ::read(fd, reply + got, sizeof reply - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got != reply_size || reply[0] != 0x22 || reply[1] != 7) {
            state.SkipWithError("unexpected reply");
            break;
        }
    }
    ::close(fd);
    state.counters["exchanges/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

void Raw_PingPong(benchmark::State &state) { raw_ping_pong(state, false); }

void Raw_PingPong_TwoWrites(benchmark::State &state) { raw_ping_pong(state, true); }

std::size_t lines_in(const std::string &path)
{
    std::ifstream file(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(file, line);)
        ++lines;
    return lines;
}

void Library_GetNO2Addition_Logging(benchmark::State &state)
{
    Session session;
    if (!session.ok()) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    ZELMICSPI_StartLogging(); // starts the file afresh
    exchanges(state, session.handle());
    if (state.iterations() > 0)
        state.counters["lines/exchange"] =
            static_cast<double>(lines_in(trace_file())) / static_cast<double>(state.iterations());
}

// One trace line the way the trace file takes it: open, append, close.
void Raw_AppendLine(benchmark::State &state)
{
    const std::string path = trace_directory() + "/raw-append.txt";
    std::remove(path.c_str());
    const std::string line = ">>> 4F 34 12 E8 03 00 00 06 25 \r\n";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            state.SkipWithError("append failed");
            break;
        }
        ::close(fd);
    }
    std::remove(path.c_str());
}

void Library_WaitOutTimeOut(benchmark::State &state)
{
    Session session;
    if (!session.ok()) {
        state.SkipWithError("cannot reach the simulator");
        return;
    }
    // Identified first; from now on every request goes unanswered.
    zelmic::sim::Faults silent;
    silent.no_reply = true;
    session.sim().set_faults(silent);
    ZELMICSPI_SetTimeout(session.handle(), 1000);
    zelmicspi_record7 record{};
    for (auto _ : state) {
        if (ZELMICSPI_GetNO2Addition(session.handle(), &record) != ZELMICSPI_ERR_READ) {
            state.SkipWithError("the call did not time out");
            break;
        }
    }
}

// Keeps benchmark's table and adds a summary that sets the figures side by
// side.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Figures {
        double real_s = 0; // per iteration
        double cpu_s = 0;
        bool from_median = false;
        std::map<std::string, double> counters;
    };

    // Keeps the median of repeated runs where there is one, else the run.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            Figures &f = figures_[run.run_name.function_name];
            if (f.from_median && !median)
                continue;
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            f.real_s = run.GetAdjustedRealTime() / unit;
            f.cpu_s = run.GetAdjustedCPUTime() / unit;
            f.from_median = median;
            for (const auto &[name, counter] : run.counters)
                f.counters[name] = counter.value;
        }
    }

    void summary() const
    {
        const Figures *lib = find("Library_GetNO2Addition");
        const Figures *calls = find("Transport_UsbCalls");
        const Figures *raw = find("Raw_PingPong");
        const Figures *raw_split = find("Raw_PingPong_TwoWrites");
        const Figures *log = find("Library_GetNO2Addition_Logging");
        const Figures *line = find("Raw_AppendLine");
        const Figures *wait = find("Library_WaitOutTimeOut");
        std::printf("\nSummary (medians of the repetitions)\n");
        if (lib && raw) {
            std::printf("  exchange, library   %9.0f /s  %6.2f us real  %6.2f us CPU\n", 1 / lib->real_s,
                        lib->real_s * 1e6, lib->cpu_s * 1e6);
            if (calls)
                std::printf("  transport calls     %9.0f /s  %6.2f us real  %6.2f us CPU\n", 1 / calls->real_s,
                            calls->real_s * 1e6, calls->cpu_s * 1e6);
            std::printf("  exchange, raw       %9.0f /s  %6.2f us real  %6.2f us CPU\n", 1 / raw->real_s,
                        raw->real_s * 1e6, raw->cpu_s * 1e6);
            std::printf("  library / raw       %9.2f x (exchanges per second)\n", raw->real_s / lib->real_s);
            if (raw_split)
                std::printf("  raw, two writes     %9.0f /s  %6.2f us real  %6.2f us CPU  -> library reaches %.2f x\n",
                            1 / raw_split->real_s, raw_split->real_s * 1e6, raw_split->cpu_s * 1e6,
                            raw_split->real_s / lib->real_s);
        }
        if (log && raw && line) {
            const auto lines = log->counters.count("lines/exchange") ? log->counters.at("lines/exchange") : 0.0;
            const double floor_s = raw->real_s + lines * line->real_s;
            std::printf("  with trace file     %9.0f /s  %6.2f us real  %6.2f us CPU  (%.1f lines/exchange)\n",
                        1 / log->real_s, log->real_s * 1e6, log->cpu_s * 1e6, lines);
            std::printf("  one line appended   %9.2f us real  %6.2f us CPU\n", line->real_s * 1e6,
                        line->cpu_s * 1e6);
            std::printf("  raw + lines x line  %9.0f /s  -> library reaches %.2f x\n", 1 / floor_s,
                        floor_s / log->real_s);
        }
        if (wait)
            std::printf("  1 s time-out        %9.1f ms real  %6.3f ms CPU\n", wait->real_s * 1e3,
                        wait->cpu_s * 1e3);
    }

private:
    const Figures *find(const std::string &name) const
    {
        const auto it = figures_.find(name);
        return it == figures_.end() ? nullptr : &it->second;
    }
    std::map<std::string, Figures> figures_;
};

} // namespace

BENCHMARK(Library_GetNO2Addition)->UseRealTime();
BENCHMARK(Transport_UsbCalls)->UseRealTime();
BENCHMARK(Raw_PingPong)->UseRealTime();
BENCHMARK(Raw_PingPong_TwoWrites)->UseRealTime();
BENCHMARK(Raw_AppendLine)->UseRealTime();
BENCHMARK(Library_GetNO2Addition_Logging)->UseRealTime();
BENCHMARK(Library_WaitOutTimeOut)->UseRealTime()->Iterations(3)->Repetitions(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    ::setenv("TMPDIR", trace_directory().c_str(), 1);

    // Pty round trips swing with whatever else the machine runs: repeat in
    // shuffled order and compare medians. Flags given on the command line
    // come later and win.
    std::vector<char *> args = {argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"};
    for (std::string &flag : defaults)
        args.push_back(flag.data());
    bool filtered = false;
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
        filtered = filtered || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    SummaryReporter reporter;
    if (filtered) {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        // The trace file can't be switched off again once started, so the
        // runs with it come after every run without it.
        benchmark::RunSpecifiedBenchmarks(
            &reporter, "^(Library_GetNO2Addition|Transport_UsbCalls|Raw_PingPong|Raw_PingPong_TwoWrites|Raw_AppendLine)/");
        benchmark::RunSpecifiedBenchmarks(&reporter, "^Library_GetNO2Addition_Logging/");
        benchmark::RunSpecifiedBenchmarks(&reporter, "^Library_WaitOutTimeOut/");
    }
    reporter.summary();
    benchmark::Shutdown();
    std::remove(trace_file().c_str());
    ::rmdir(trace_directory().c_str());
    return 0;
}
