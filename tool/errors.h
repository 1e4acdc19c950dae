// The two ways a run can fail, and the exit status each one gives. A script
// can tell a mistake in its own command line (nothing was sent) from a
// device or instrument that would not do what was asked.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace zelmic::tool {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1; // the device, the link or the instrument failed
constexpr int exit_usage = 2;   // bad command line: nothing was sent

// Bad input found before anything was sent.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A connection that could not be made, or a call that did not succeed.
// code is the result code of the call, when there is one.
class DeviceError : public std::runtime_error {
public:
    DeviceError(const std::string &message, std::optional<std::int32_t> code = std::nullopt)
        : std::runtime_error(message), code_(code)
    {
    }
    std::optional<std::int32_t> code() const { return code_; }

private:
    std::optional<std::int32_t> code_;
};

} // namespace zelmic::tool
