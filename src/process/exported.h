// The boundary between the exported C calls and the internal code, which may
// throw. Only these wrappers catch.
#pragma once

#include <cstdint>
#include <new>

#include "zelmicspi.h"

namespace zelmic::process {

// A call that is not guarded: out of memory (or anything else thrown) is
// reported as ZELMICSPI_ERR_LENGTH.
template <typename Body>
std::int32_t unguarded(Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return ZELMICSPI_ERR_LENGTH;
    }
}

// A guarded call: any exception raised inside it, in the generic calls it
// uses included, is reported as ZELMICSPI_ERR_EXCEPTION.
template <typename Body>
std::int32_t guarded(Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return ZELMICSPI_ERR_EXCEPTION;
    }
}

} // namespace zelmic::process
