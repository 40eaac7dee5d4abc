// Options of a listening socket of the tool's viewer. A server must be able
// to listen again at once on a port its last run left in TIME_WAIT, but
// must never share a port that another process listens on.
#pragma once

#include <cstdint>

namespace platform {

// Address reuse only (no port sharing); false when the system refused.
bool set_listen_socket_options(intptr_t socket);

}  // namespace platform
