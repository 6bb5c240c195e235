// moki-monitor with no argument: every node socket in the monitor
// directory asked for its facts, and the table of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/node_facts.h"

namespace moki {

struct ListedDoor {
  uint8_t node = 0;
  bool stale = false;
  std::string problem;  // why there are no facts (stale, refused, silent)
  monitor::NodeFacts facts;
};

std::vector<ListedDoor> ListDoors(const std::string& directory);

// The table as the sysop reads it, in UTF-8; texts from the door are shown
// as their glyphs, so no control character of a caller's name reaches the
// terminal.
std::string FormatDoorList(const std::vector<ListedDoor>& doors);

}  // namespace moki
