#include "process/state.h"

#include "process/lifecycle.h"
#include "trace/trace.h"

namespace zelmic::process {

std::atomic<std::uint16_t> current_ident{0};
std::atomic<std::uint32_t> current_serial_number{0};

namespace {
platform::FairMutex the_exchange_lock;
} // namespace

platform::FairMutex &exchange_lock() noexcept { return the_exchange_lock; }

void process_attach() noexcept
{
    current_ident.store(0);
    current_serial_number.store(0);
    the_exchange_lock.init();
    trace::on_load();
}

void process_detach() noexcept
{
    trace::on_unload();
    the_exchange_lock.destroy();
}

void before_fork() noexcept { trace::before_fork(); }

void after_fork_in_parent() noexcept { trace::after_fork_in_parent(); }

void after_fork_in_child() noexcept
{
    // Its holder and its queue of waiters are threads of the parent; not
    // destroyed first, since a held lock can't be.
    the_exchange_lock.init();
    trace::after_fork_in_child();
}

} // namespace zelmic::process
