// The ways a run can fail, and the exit status each one gives. A script can
// tell a mistake in its own command line (nothing was sent) from a device
// that did not answer in time, an instrument that refused, and the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "exchange_ending.h"

namespace zelmic::tool {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;     // the device or the link failed, or anything else did
constexpr int exit_usage = 2;       // bad command line: nothing was sent
constexpr int exit_timeout = 3;     // no reply arrived in time
constexpr int exit_status_word = 4; // the instrument refused with a status word

// Bad input found before anything was sent.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A connection that could not be made, or a call that did not succeed.
// code is the result code of the call, when there is one; ending how the
// call's exchange ended, as far as the trace tells.
class DeviceError : public std::runtime_error {
public:
    DeviceError(const std::string &message, std::optional<std::int32_t> code = std::nullopt,
                ExchangeEnding ending = ExchangeEnding::unknown)
        : std::runtime_error(message), code_(code), ending_(ending)
    {
    }
    std::optional<std::int32_t> code() const { return code_; }
    ExchangeEnding ending() const { return ending_; }

    // The same failure, with a cause the tool found after it: "<message>: <cause>".
    DeviceError because(const std::string &cause) const
    {
        return DeviceError(std::string(what()) + ": " + cause, code_, ending_);
    }

private:
    std::optional<std::int32_t> code_;
    ExchangeEnding ending_;
};

} // namespace zelmic::tool
