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

// The name of a call's failure: its code's, unless the trace showed more.
// A -3 whose reply timed out is a time-out: the calls whose reply is a
// status word give -3 for a status word that never came.
std::string failure_name(std::int32_t code, ExchangeEnding ending);

// The exit status of a run that failed with e: a time-out, or a read the
// transport failed (an I/O error, a line closed: no time-out), when the
// trace showed its exchange end so; otherwise by its result code when it
// has one.
int failure_exit_status(const DeviceError &e);

// "-2 (reply did not arrive)".
std::string describe_result(std::int32_t code);

// describe_result, named by failure_name: "-3 (reply did not arrive in time)".
std::string describe_failure(std::int32_t code, ExchangeEnding ending);

} // namespace zelmic::tool
