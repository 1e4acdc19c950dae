// The transports' mutex and its holder, as clang's thread-safety analysis
// sees them: the data a lock guards is marked, and the analysis checks that
// it is touched only with the lock held.
#pragma once

#include <mutex>
#include <new>

#include "thread_safety.h"

namespace quenvo {

class ZELMIC_CAPABILITY("mutex") Mutex {
public:
    void lock() ZELMIC_ACQUIRE() { mutex_.lock(); }
    void unlock() ZELMIC_RELEASE() { mutex_.unlock(); }
    // In a forked child: unlocked, whoever held it in the parent, a thread
    // the child has not. Not destroyed first, since a held lock can't be;
    // std::mutex owns no resource to leak.
    void make_anew_in_child() noexcept { new (&mutex_) std::mutex; }

private:
    std::mutex mutex_;
};

class ZELMIC_SCOPED_CAPABILITY Lock {
public:
    explicit Lock(Mutex &mutex) ZELMIC_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~Lock() ZELMIC_RELEASE() { mutex_.unlock(); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    Mutex &mutex_;
};

} // namespace quenvo
