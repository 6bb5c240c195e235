// Whole rows copied out of and back into video memory.
#include "runtime/screen/snapshots.h"

namespace moki {

// Column and row are 1-based and nothing is clipped here, so the rectangle must lie within the
// 80x25 screen.
WindowSnapshot Snapshots::SaveWindow(uint8_t column, uint8_t row, uint8_t width,
                                     uint8_t height) const {
  WindowSnapshot s;
  s.column = column;
  s.row = row;
  s.cursorColumn = static_cast<uint8_t>(screen_.WhereX());
  s.cursorRow = static_cast<uint8_t>(screen_.WhereY());
  s.width = width;
  s.height = height;
  s.sentAttr = sentAttr_;
  s.statusPage = record_.StatusPage();
  s.cells.reserve(static_cast<std::size_t>(width) * height);
  for (int k = 0; k < height; ++k)
    for (int c = 0; c < width; ++c)
      s.cells.push_back(screen_.video.At(column - 1 + c, row - 1 + k));
  return s;
}

void Snapshots::RestoreWindow(const WindowSnapshot& s) {
  // Set on the video memory itself, because GotoXY ignores a place outside the current window.
  screen_.video.SetCursor(s.cursorColumn, s.cursorRow);
  screen_.currentAttr = s.sentAttr;
  // With both colours equal, SyncAttribute finds no difference and sends the caller nothing.
  sentAttr_ = s.sentAttr;
  std::size_t i = 0;
  for (int k = 0; k < s.height; ++k)
    for (int c = 0; c < s.width; ++c)
      screen_.video.At(s.column - 1 + c, s.row - 1 + k) = s.cells[i++];
  screen_.video.Touch();
  // Within 80x25 only the whole screen adds up to 105 (80 + 25), so smaller rectangles do not
  // redraw the status page.
  if (s.width + s.height == 105) showStatusPage_(static_cast<uint8_t>(s.statusPage + 10));
}

}  // namespace moki
