// Telling one application's session on the pty from the next one's.
//
// The simulator holds the slave open itself (see open_raw_pty), so the
// master never sees a client hang up. The kernel still reports every open
// of the slave's device node to an inotify watch: a request a client left
// half-written can be dropped before the next client's bytes arrive, instead
// of swallowing them. A close is not watched: a client that writes its
// request in pieces and closes at once must not lose the last of them.
#pragma once

#include <string>

namespace zelmic::sim {

// An inotify descriptor watching path for opens, or -1 when the
// system refuses one (the simulator then serves without resyncing).
int watch_client(const std::string &path);

// Drains the events waiting on watch_fd; true when a client opened the slave
// since the last call.
bool client_opened(int watch_fd);

} // namespace zelmic::sim
