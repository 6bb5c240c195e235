// Whole rows copied out of and back into video memory.
#include "runtime/screen/snapshots.h"

#include "runtime/runtime.h"

namespace moki {

WindowSnapshot SaveWindow(Runtime& rt, uint8_t column, uint8_t row, uint8_t width, uint8_t height) {
  WindowSnapshot s;
  s.column = column;
  s.row = row;
  s.cursorColumn = static_cast<uint8_t>(rt.localScreen.WhereX());
  s.cursorRow = static_cast<uint8_t>(rt.localScreen.WhereY());
  s.width = width;
  s.height = height;
  s.sentAttr = rt.out.sentAttr;
  s.statusPage = rt.exitInfo.record.StatusPage();
  s.cells.reserve(static_cast<std::size_t>(width) * height);
  for (int k = 0; k < height; ++k)
    for (int c = 0; c < width; ++c)
      s.cells.push_back(rt.localScreen.video.At(column - 1 + c, row - 1 + k));
  return s;
}

void RestoreWindow(Runtime& rt, const WindowSnapshot& s) {
  rt.localScreen.video.SetCursor(s.cursorColumn, s.cursorRow);
  rt.localScreen.currentAttr = s.sentAttr;
  rt.out.sentAttr = s.sentAttr;
  std::size_t i = 0;
  for (int k = 0; k < s.height; ++k)
    for (int c = 0; c < s.width; ++c)
      rt.localScreen.video.At(s.column - 1 + c, s.row - 1 + k) = s.cells[i++];
  rt.localScreen.video.Touch();
  if (s.width + s.height == 105) rt.status.ShowStatusPage(static_cast<uint8_t>(s.statusPage + 10));
}

}  // namespace moki
