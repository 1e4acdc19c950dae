// Threads that each run a step over and over until the object goes, which
// stops them and waits for them: a test that fails half-way leaves none
// running.
#pragma once

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class LoopingThreads {
public:
    LoopingThreads() = default;
    LoopingThreads(const LoopingThreads &) = delete;
    LoopingThreads &operator=(const LoopingThreads &) = delete;
    ~LoopingThreads()
    {
        stop_.store(true);
        for (std::thread &thread : threads_)
            thread.join();
    }

    template <typename Step>
    void start(Step step)
    {
        threads_.emplace_back([this, step = std::move(step)]() mutable {
            while (!stop_.load())
                step();
        });
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace testsupport
