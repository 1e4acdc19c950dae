// Result codes in words, so that a failure message tells what went wrong
// and where: the library, a transport, or the instrument itself.
#pragma once

#include <cstdint>
#include <string>

#include "errors.h"

namespace zelmic::tool {

// "reply did not arrive", "handle not open", ...; a code that is neither
// the library's nor a transport's came from the instrument as its status
// word.
std::string result_name(std::int32_t code);

// Whether code is the library's or a transport's own.
bool is_known_result(std::int32_t code);

// The exit status of a run that failed with code (errors.h): a time-out,
// a status word, or the rest.
int failure_exit_status(std::int32_t code);

// The exit status of a run that failed with e: by its result code when it
// has one.
inline int failure_exit_status(const DeviceError &e)
{
    return e.code() ? failure_exit_status(*e.code()) : exit_failure;
}

// "-2 (reply did not arrive)".
std::string describe_result(std::int32_t code);

} // namespace zelmic::tool
