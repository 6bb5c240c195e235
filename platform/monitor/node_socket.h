// The listening socket of one node. A socket file left by a door that died
// (nobody answers on it) is replaced; one a live door answers on is never
// taken over, nor is anything else found in its place. The socket carries
// the monitor directory's group, whose members may connect.
#pragma once

#include <sys/types.h>

#include <string>

namespace moki {

struct NodeSocket {
  int fd = -1;         // listening, non-blocking; -1 when refused
  std::string reason;  // why not, for the sysop; or, with a socket, what was not done
};

NodeSocket ListenOnNodeSocket(const std::string& path, gid_t group);

// Connects to a node socket without blocking; -1 with errno set when nobody
// answers (ECONNREFUSED: a dead door's socket; EAGAIN: a door too busy to
// take connections now).
int ConnectToNodeSocket(const std::string& path);

// Connects, waiting up to TimeoutMs for room in a busy door's queue; the
// descriptor is non-blocking once connected. -1 with errno set as above
// (EAGAIN: still no room at the deadline).
int ConnectToNodeSocketWithin(const std::string& path, int timeoutMs);

}  // namespace moki
