// Connecting a test caller to a door's listen line on the loopback address,
// trying again until the door listens.
#pragma once

#include <chrono>
#include <cstdint>

#include "testkit/child_tools.h"

namespace moki::e2e {

// The connected socket, or -1 when the door never listened.
inline int ConnectTo(uint16_t port) {
  return testkit::ConnectToLoopback(port, std::chrono::seconds(10));
}

}  // namespace moki::e2e
