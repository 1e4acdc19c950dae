/*
 * Runs a shared exchange function from 1, 2, 4 and 8 threads and prints what each exchange costs
 * the client in CPU time and context switches, and how the rate holds up on one core. Both row
 * functions collect their figures through interleaved_rounds, which has costed_round start the
 * threads, release them together and turn their summed usage into one round's figures. The rows
 * then reduce the rounds to medians, with ratios taken against the one-thread figures of the same
 * round. A failed exchange ends the whole row before its table is printed, while a missed aim
 * shows only in the verdict column.
 */
#include "thread_costs.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "figures.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The first entry has to stay 1, because both rows use figures[0] as the one-thread baseline. The
// verdicts are tied to the values 4 and 8.
const int thread_counts[] = {1, 2, 4, 8};
constexpr int count_kinds = sizeof thread_counts / sizeof thread_counts[0];

// Holds either a thread's running totals or the difference between two such readings. The kernel
// counts a switch as voluntary when the thread gives up the CPU itself, typically to block, and as
// involuntary when it is preempted.
struct Usage {
    double cpu_s = 0;
    long voluntary = 0;
    long involuntary = 0;
};

// This thread's own CPU and switches so far.
Usage thread_usage()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    // CPU time is user plus system time, so work done inside system calls is charged to the
    // exchange too.
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw, usage.ru_nivcsw};
}

struct RoundFigures {
    double rate = 0;             // exchanges per second, all threads
    double cpu_us = 0;           // client CPU per exchange
    double voluntary = 0;        // voluntary switches per exchange
    double involuntary = 0;      // involuntary switches per exchange
};

// The first CPU the process may run on.
int first_allowed_cpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // If the affinity can't be read, CPU 0 is the fallback.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            return cpu;
    }
    return 0;
}

// n threads call for one slice, each counting its own CPU and switches from
// the start signal to its last exchange; pinned to cpu unless it is < 0.
bool costed_round(int n, double slice_s, int cpu, const Exchange &exchange, RoundFigures &figures)
{
    std::atomic<bool> go{false}, stop{false}, failed{false};
    // Each thread writes only its own slot, and the slots are read after the joins, so they need
    // no lock.
    std::vector<std::uint64_t> done(static_cast<std::size_t>(n), 0);
    std::vector<Usage> used(static_cast<std::size_t>(n));
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t) {
        threads.emplace_back([&, t] {
            if (cpu >= 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                sched_setaffinity(0, sizeof one, &one);
            }
            // Threads are held here until all have been created. The first usage reading comes
            // after the wait, so pinning and yielding aren't charged to the exchanges.
            while (!go.load())
                std::this_thread::yield();
            const Usage start = thread_usage();
            std::uint64_t count = 0;
            while (!stop.load()) {
                // All n threads call the same function object at once, so it must allow concurrent
                // calls. A thread that fails leaves its loop, and the others carry on until stop
                // is set.
                if (!exchange()) {
                    failed.store(true);
                    break;
                }
                ++count;
            }
            const Usage end = thread_usage();
            done[static_cast<std::size_t>(t)] = count;
            used[static_cast<std::size_t>(t)] = {end.cpu_s - start.cpu_s, end.voluntary - start.voluntary,
                                                 end.involuntary - start.involuntary};
        });
    }
    const auto start = Clock::now();
    go.store(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(slice_s * 2));
    stop.store(true);
    for (auto &thread : threads)
        thread.join();
    // Taken after the joins, because exchanges under way when stop was set still finish and are
    // counted.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint64_t total = 0;
    Usage sum;
    for (int t = 0; t < n; ++t) {
        total += done[static_cast<std::size_t>(t)];
        sum.cpu_s += used[static_cast<std::size_t>(t)].cpu_s;
        sum.voluntary += used[static_cast<std::size_t>(t)].voluntary;
        sum.involuntary += used[static_cast<std::size_t>(t)].involuntary;
    }
    // The zero check also protects the divisions below.
    if (failed.load() || total == 0)
        return false;
    const double exchanges = static_cast<double>(total);
    // For example, 0.05 s of summed CPU over 1000 exchanges gives 50 us per exchange.
    figures = {exchanges / elapsed, sum.cpu_s * 1e6 / exchanges, static_cast<double>(sum.voluntary) / exchanges,
               static_cast<double>(sum.involuntary) / exchanges};
    return true;
}

// Every count once a round, in a different order each round so that no
// count always follows the same one.
bool interleaved_rounds(int rounds, double slice_s, int cpu, const Exchange &exchange,
                        std::vector<RoundFigures> (&figures)[count_kinds])
{
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < count_kinds; ++k) {
            // Round 0 runs 1, 2, 4, 8 threads and round 1 runs 2, 4, 8, 1.
            const int i = (round + k) % count_kinds;
            RoundFigures f;
            if (!costed_round(thread_counts[i], slice_s, cpu, exchange, f))
                return false;
            // Stored by count, not by running order, so entry r belongs to round r for every
            // count; median_ratio relies on that.
            figures[i].push_back(f);
        }
    }
    return true;
}

template <typename Field>
double median_of(const std::vector<RoundFigures> &rounds, Field field)
{
    std::vector<double> values;
    for (const RoundFigures &f : rounds)
        values.push_back(f.*field);
    return median(values);
}

// The median over the rounds of each round's figure against one thread's in
// the same round.
template <typename Field>
double median_ratio(const std::vector<RoundFigures> &rounds, const std::vector<RoundFigures> &one, Field field)
{
    std::vector<double> values;
    // Pairing within a round lets a slow spell that covers the whole round largely cancel out of
    // the ratio.
    for (std::size_t r = 0; r < rounds.size() && r < one.size(); ++r)
        values.push_back(rounds[r].*field / (one[r].*field));
    return median(values);
}

const char *verdict(bool met) { return met ? "meets" : "MISSES"; }

} // namespace

bool thread_cost_row(int rounds, double slice_s, const Exchange &exchange)
{
    std::vector<RoundFigures> figures[count_kinds];
    // A negative CPU leaves the threads unpinned.
    if (!interleaved_rounds(rounds, slice_s, -1, exchange, figures)) {
        std::printf("\nThreads, cost: an exchange failed\n");
        return false;
    }
    std::printf("\nThreads on one handle, client cost per exchange, 8-byte replies (medians of %d rounds)\n", rounds);
    std::printf("  %7s %10s %10s %8s %12s %12s   aims: CPU x1 <= 1.5 (8 threads), voluntary <= 1.2 (4+)\n",
                "threads", "ex/s", "CPU us", "x1", "voluntary", "involuntary");
    for (int i = 0; i < count_kinds; ++i) {
        const std::vector<RoundFigures> &f = figures[i];
        const double cpu_ratio = median_ratio(f, figures[0], &RoundFigures::cpu_us);
        const double voluntary = median_of(f, &RoundFigures::voluntary);
        const int n = thread_counts[i];
        // Four threads are judged on voluntary switches alone, eight on both aims: at 4 threads a
        // CPU ratio of 1.8 with 1.0 switches still meets.
        const bool met = (n < 8 || cpu_ratio <= 1.5) && (n < 4 || voluntary <= 1.2);
        std::printf("  %7d %10.0f %10.1f %8.2f %12.2f %12.2f   %s\n", n, median_of(f, &RoundFigures::rate),
                    median_of(f, &RoundFigures::cpu_us), cpu_ratio, voluntary,
                    median_of(f, &RoundFigures::involuntary), n < 4 ? "" : verdict(met));
    }
    return true;
}

bool one_core_row(int rounds, double slice_s, const Exchange &exchange)
{
    const int cpu = first_allowed_cpu();
    std::vector<RoundFigures> figures[count_kinds];
    if (!interleaved_rounds(rounds, slice_s, cpu, exchange, figures)) {
        std::printf("\nThreads, one core: an exchange failed\n");
        return false;
    }
    std::printf("\nThreads on one handle, every client thread on CPU %d, 8-byte replies (medians of %d rounds)\n",
                cpu, rounds);
    std::printf("  %7s %10s %8s %10s %12s   aim: 8 threads x1 >= 0.9\n", "threads", "ex/s", "vs 1", "CPU us",
                "voluntary");
    for (int i = 0; i < count_kinds; ++i) {
        const std::vector<RoundFigures> &f = figures[i];
        // With 50000 exchanges per second on one thread and 48000 on eight in the same round, that
        // round's ratio is 0.96, above the 0.9 aim.
        const double ratio = median_ratio(f, figures[0], &RoundFigures::rate);
        std::printf("  %7d %10.0f %8.3f %10.1f %12.2f   %s\n", thread_counts[i], median_of(f, &RoundFigures::rate),
                    ratio, median_of(f, &RoundFigures::cpu_us), median_of(f, &RoundFigures::voluntary),
                    thread_counts[i] == 8 ? verdict(ratio >= 0.9) : "");
    }
    return true;
}

} // namespace bench
