// The boundary between the exported C calls and the internal code, which may
// throw. Only these wrappers catch.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "zelmicspi.h"

namespace zelmic::process {

// Run body, turning anything it throws into failure. Only these wrappers catch.
template <std::int32_t failure, typename Body>
std::int32_t catching(Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// A call that is not guarded: out of memory (or anything else thrown) is
// reported as ZELMICSPI_ERR_LENGTH.
template <typename Body>
std::int32_t unguarded(Body &&body) noexcept
{
    return catching<ZELMICSPI_ERR_LENGTH>(std::forward<Body>(body));
}

// A guarded call: any exception raised inside it, in the generic calls it
// uses included, is reported as ZELMICSPI_ERR_EXCEPTION.
template <typename Body>
std::int32_t guarded(Body &&body) noexcept
{
    return catching<ZELMICSPI_ERR_EXCEPTION>(std::forward<Body>(body));
}

} // namespace zelmic::process
