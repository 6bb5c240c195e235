// Saved rectangles of the local screen, put back around a shell or an
// external program so the sysop's screen returns as it was. Only the local
// screen is touched; the caller receives nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/screen/local_console.h"
#include "support/bbs_records.h"
#include "support/video_memory.h"

namespace moki {

struct WindowSnapshot {
  uint8_t column = 1, row = 1;
  uint8_t cursorColumn = 1, cursorRow = 1;
  uint8_t width = 0, height = 0;
  uint8_t sentAttr = 7;
  uint8_t statusPage = 10;
  std::vector<Cell> cells;  // row by row from the top
};

// The status line sits above the screen: a whole screen put back redraws
// its page through this.
using ShowStatusPageFn = std::function<void(uint8_t value)>;

class Snapshots {
 public:
  Snapshots(LocalConsole& screen, uint8_t& sentAttr, const ExitInfoRecord& record,
            ShowStatusPageFn showStatusPage)
      : screen_(screen),
        sentAttr_(sentAttr),
        record_(record),
        showStatusPage_(std::move(showStatusPage)) {}

  WindowSnapshot SaveWindow(uint8_t column, uint8_t row, uint8_t width, uint8_t height) const;
  void RestoreWindow(const WindowSnapshot& snapshot);

 private:
  LocalConsole& screen_;
  uint8_t& sentAttr_;
  const ExitInfoRecord& record_;
  ShowStatusPageFn showStatusPage_;
};

}  // namespace moki
