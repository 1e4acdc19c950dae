// The pseudo-terminal the simulator and the proxy serve an application on.
#pragma once

#include <string>

namespace zelmic::sim {

struct Pty {
    int master = -1; // non-blocking
    int slave = -1;  // held open for the pty's whole life (see open_raw_pty)
    std::string path; // the slave's, for the application to open
};

// Opens a pair with the slave set raw. Throws std::runtime_error; nothing is
// left open then.
Pty open_raw_pty();

// Closes fd if it is open and marks it closed.
void close_fd(int &fd);

} // namespace zelmic::sim
