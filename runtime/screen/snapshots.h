// Saved rectangles of the local screen, put back around a shell or an
// external program so the sysop's screen returns as it was. Only the local
// screen is touched; the caller receives nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "support/video_memory.h"

namespace moki {

class Runtime;

struct WindowSnapshot {
  uint8_t column = 1, row = 1;
  uint8_t cursorColumn = 1, cursorRow = 1;
  uint8_t width = 0, height = 0;
  uint8_t sentAttr = 7;
  uint8_t statusPage = 10;
  std::vector<Cell> cells;  // row by row from the top
};

WindowSnapshot SaveWindow(Runtime& rt, uint8_t column, uint8_t row, uint8_t width, uint8_t height);
void RestoreWindow(Runtime& rt, const WindowSnapshot& snapshot);

}  // namespace moki
