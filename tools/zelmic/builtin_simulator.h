// The instrument the tool plays itself when no device is named. It serves a
// POSIX pseudo-terminal, so only a POSIX build has one; the build picks
// builtin_simulator_posix.cpp or builtin_simulator_win32.cpp.
#pragma once

#include <memory>
#include <string>

#include "invocation.h"

namespace zelmic::tool {

// A running simulator; destroying it stops it. The interface keeps the
// simulator's own type (and its library) out of builds that have none.
class BuiltinSimulator {
public:
    virtual ~BuiltinSimulator() = default;
    // The line a transport opens to reach it.
    virtual std::string device_path() const = 0;
};

// Throws UsageError when this build has no simulator, so that a run without
// a device fails before it starts anything.
void check_builtin_simulator();

// Starts one with the framing and block mode of options. Throws DeviceError
// when it can't start, UsageError as check_builtin_simulator does.
std::unique_ptr<BuiltinSimulator> start_builtin_simulator(const ConnectionOptions &options);

} // namespace zelmic::tool
