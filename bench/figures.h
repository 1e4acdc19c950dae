// Small statistics for the benchmarks: exchanges per second over a slice,
// medians of rounds and percentiles.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// Exchanges per second over one slice of slice_s seconds; 0 when an
// exchange failed.
template <typename Exchange>
double rate(double slice_s, Exchange exchange)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::uint64_t count = 0;
    double elapsed = 0;
    do {
        if (!exchange())
            return 0;
        ++count;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < slice_s);
    return static_cast<double>(count) / elapsed;
}

// The median of values (the mean of the middle two for an even count); 0
// for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The value below which the fraction q of the sorted values lie (nearest
// rank); 0 for none.
template <typename T>
T percentile(const std::vector<T> &sorted, double q)
{
    if (sorted.empty())
        return T{};
    auto rank = static_cast<std::size_t>(q * static_cast<double>(sorted.size()));
    return sorted[std::min(rank, sorted.size() - 1)];
}

} // namespace bench
