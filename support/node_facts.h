// What the list of running doors shows of a node, as the door tells it to
// moki-monitor.
#pragma once

#include <cstdint>
#include <string>

namespace moki::monitor {

// The node as the list shows it. Texts are CP437 as the BBS keeps them.
struct NodeFacts {
  uint8_t node = 0;
  std::string userName;
  std::string program;
  uint16_t minutesLeft = 0;
  uint16_t idleMinutes = 0;
  std::string emulation;
  std::string line;
  uint8_t watchers = 0;
  friend bool operator==(const NodeFacts&, const NodeFacts&) = default;
};

}  // namespace moki::monitor
