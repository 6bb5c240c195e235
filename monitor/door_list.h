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

// Problem says why the directory could not be read (empty when it could,
// or when it is missing: no door has run).
std::vector<ListedDoor> ListDoors(const std::string& directory, std::string& problem);

// The table as the sysop reads it, in UTF-8, no line wider than 80
// columns; texts from the door are shown as their glyphs, so no control
// character of a caller's name reaches the terminal.
std::string FormatDoorList(const std::vector<ListedDoor>& doors);

}  // namespace moki
