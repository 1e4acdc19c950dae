// How the library's last exchange ended, as its last trace line tells: the
// result codes alone can't, since a call whose reply is a status word
// reports a reply that never came as a wrong length (-3).
#pragma once

#include <cstdint>
#include <string>

namespace zelmic::tool {

enum class ExchangeEnding {
    complete,     // the reply was read whole: nothing of it is left on the line
    no_reply,     // the USB read's time-out ran out before the reply's first byte
    timed_out,    // the USB read's time-out ran out before the reply was whole
    read_failed,  // the transport failed a read (an I/O error, a line closed)
    write_failed, // the request was not written whole
    unknown,      // the line tells nothing of the exchange (serial, no exchange)
};

// Whether a call that failed with code, its exchange ending so, may have left
// (the rest of) a reply on its way, to be taken for the next call's reply
// unless the line is left to go quiet and purged. That is so after a request
// not written whole (-1: the instrument may answer what reached it) and a
// reply not read whole (-2), and also after -3, which the calls whose reply
// is a status word give for a reply that never came, and -3 or -6 for out of
// memory, which may abandon an exchange half read. Not when the trace shows
// the reply read whole (a reply of the wrong length, out of memory after
// it), nor for a status word or an empty box list (a whole reply), a bad
// handle (nothing sent), or a serial transport's code (that link discards
// stale input at every exchange).
bool may_leave_reply_in_flight(std::int32_t code, ExchangeEnding ending);

// Whether the exchange ended in the USB read's time-out, the reply begun
// or not.
inline bool ran_out_of_time(ExchangeEnding ending)
{
    return ending == ExchangeEnding::no_reply || ending == ExchangeEnding::timed_out;
}

// From a trace line, its trailing spaces or not.
ExchangeEnding exchange_ending_of(std::string line);

} // namespace zelmic::tool
