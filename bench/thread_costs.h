// What threads taking turns on one handle cost the client, beside what they
// get done: CPU and voluntary context switches per exchange, counted by each
// client thread for itself, and the throughput of threads all kept on one
// core, where any CPU a waiter spends is taken from the lock's owner.
#pragma once

#include <functional>

namespace bench {

// One exchange on the shared handle; false when it failed.
using Exchange = std::function<bool()>;

// The rows the benchmark prints: 1, 2, 4 and 8 threads, interleaved rounds
// of slice_s each (every count once a round, in a different order), the
// median over the rounds.
//   cost       client CPU and voluntary switches per exchange, unpinned
//   one core   exchanges per second against one thread, every client thread
//              on the first CPU the process may use
// Both return false when an exchange failed.
bool thread_cost_row(int rounds, double slice_s, const Exchange &exchange);
bool one_core_row(int rounds, double slice_s, const Exchange &exchange);

} // namespace bench
