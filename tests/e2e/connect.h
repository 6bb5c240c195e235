// A test caller on the listening socket handed to a door; or connecting to a
// door's own listen line on the loopback address, trying again until the
// door listens, or only waiting until it does.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

#include "testkit/child_tools.h"

namespace moki::e2e {

// The caller on the listening socket a door was handed: connected at once
// (the door takes it from the backlog), and the test's own copy of the
// socket closed, so the door's is the only one. -1 when it cannot connect.
inline int CallerOf(testkit::LoopbackListener& line) {
  const int fd = line.Connect();
  line.Close();
  return fd;
}

// The connected socket, or -1 when the door never listened.
inline int ConnectTo(uint16_t port) {
  return testkit::ConnectToLoopback(port, std::chrono::seconds(10));
}

// True once a socket listens on the port (looked up in the kernel's table,
// so the look cannot take the port from the door); false after the guard.
inline bool WaitUntilListening(uint16_t port, int guardMs = 10'000) {
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X ", port);
  for (int waited = 0; waited < guardMs; waited += 10) {
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
      std::ifstream in(table);
      std::string local, remote, state;
      for (std::string entry; in >> entry >> local >> remote >> state;) {
        if (state == "0A" && (local + " ").find(wanted) != std::string::npos) return true;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace moki::e2e
