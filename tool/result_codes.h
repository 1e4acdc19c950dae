// Result codes in words, so that a failure message tells what went wrong
// and where: the library, a transport, or the instrument itself.
#pragma once

#include <cstdint>
#include <string>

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

// "-2 (reply did not arrive)".
std::string describe_result(std::int32_t code);

} // namespace zelmic::tool
