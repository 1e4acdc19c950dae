#include "builtin_simulator.h"
#include "errors.h"

namespace zelmic::tool {

void check_builtin_simulator()
{
    // A bad command line here, as a missing argument would be: the run can
    // only go ahead with a COM port named.
    throw UsageError("no device given: name --usb COMn or --serial COMn "
                     "(the built-in simulator needs a POSIX system)");
}

std::unique_ptr<BuiltinSimulator> start_builtin_simulator(const ConnectionOptions &)
{
    check_builtin_simulator();
    return nullptr;
}

} // namespace zelmic::tool
