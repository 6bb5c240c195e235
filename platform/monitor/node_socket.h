// The listening socket of one node. A socket file left by a door that died
// (nobody answers on it) is replaced; one a live door answers on is never
// taken over.
#pragma once

#include <string>

namespace moki {

struct NodeSocket {
  int fd = -1;         // listening, non-blocking; -1 when refused
  std::string reason;  // why not, for the sysop
};

NodeSocket ListenOnNodeSocket(const std::string& path);

// Connects to a node socket without blocking; -1 with errno set when nobody
// answers (ECONNREFUSED: a dead door's socket; EAGAIN: a door too busy to
// take connections now).
int ConnectToNodeSocket(const std::string& path);

}  // namespace moki
