// Small statistics for the benchmark: medians of rounds and percentiles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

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
