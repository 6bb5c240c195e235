// Plain console drawing on video memory.
#include "runtime/screen/local_console.h"

#include <algorithm>

#include "support/byte_lanes.h"
#include "support/program_end.h"

namespace moki {
namespace {
// Draws characters and edits rows directly in a buffer of character and attribute cells, with the
// cursor kept by the video object. Text passes through WriteChar, which falls to NewLine at the
// right edge and from there to ScrollUp at the window's last row. The window starts at row 1 and
// ends at windowBottom_; scrolling and clearing it leave the rows below alone. Cursor places and
// areas count from 1, but video.At and VideoWriteAt count from 0, hence the subtractions. Edits
// that leave the cursor in place end with Touch.
constexpr uint16_t kModuleId = 0x0051;
constexpr int kCols = VideoMemory::kColumns;
}  // namespace

void LocalConsole::SetWindowBottom(int bottom) {
  windowBottom_ = std::clamp(bottom, 1, VideoMemory::kRows);
  // A cursor left below the new bottom is pulled up to it, keeping its column.
  if (WhereY() > windowBottom_) video.SetCursor(WhereX(), windowBottom_);
}

void LocalConsole::BlankRow(int row) {
  Cell* first = &video.At(0, row - 1);
  std::fill(first, first + kCols, Cell{' ', currentAttr});
}

// Rows are whole and next to each other in the buffer, so a scroll is one move.
void LocalConsole::ScrollUp(int top) {
  // With the top on the last row there is nothing to move, and blanking that row is the whole
  // scroll.
  if (top < windowBottom_) {
    Cell* first = &video.At(0, top - 1);
    // The ranges overlap, which a forward copy allows because the destination starts before the
    // source.
    std::copy(first + kCols, first + (windowBottom_ - top + 1) * kCols, first);
  }
  BlankRow(windowBottom_);
  video.Touch();
}

// Only the row changes; returning to column 1 is left to a carriage return or to the wrap in
// WriteChar.
void LocalConsole::NewLine() {
  if (WhereY() >= windowBottom_) {
    ScrollUp(1);
    video.SetCursor(WhereX(), windowBottom_);
  } else {
    video.SetCursor(WhereX(), WhereY() + 1);
  }
}

void LocalConsole::WriteChar(uint8_t ch) {
  switch (ch) {
    case 7:  // the speaker; the sysop's terminal keeps quiet
      return;
    case 8:
      // Backspace moves without erasing and stops at column 1.
      if (WhereX() > 1) video.SetCursor(WhereX() - 1, WhereY());
      return;
    case 13:
      video.SetCursor(1, WhereY());
      return;
    case 10:
      NewLine();
      return;
    default:
      break;
  }
  video.At(WhereX() - 1, WhereY() - 1) = Cell{ch, currentAttr};
  if (WhereX() < kCols) {
    video.SetCursor(WhereX() + 1, WhereY());
  } else {
    // The wrap happens at once, not at the next character, so filling the last cell of the
    // window's bottom row scrolls it.
    video.SetCursor(1, WhereY());
    NewLine();
  }
}

// Returns the first byte not drawn: the stop byte, one that moves or sounds, or the end. It
// neither wraps nor moves the cursor, so cells must have room for the whole stretch.
const uint8_t* LocalConsole::DrawLongStretch(const uint8_t* p, const uint8_t* end, Cell* cells,
                                             uint8_t attr, uint8_t stop) {
  // Any control below 0x1c may be one that moves or sounds.
  while (end - p >= std::ptrdiff_t{kLaneCount}) {
    const ByteLanes lanes = LoadLanes(p);
    // This test is coarser than MovesOrSounds. A group that fails it is left undrawn for the byte
    // loop below, which finds the exact place to end.
    if (AnyLane((lanes < 0x1c) | (lanes == stop))) break;
    for (std::size_t i = 0; i < kLaneCount; ++i) cells[i] = Cell{p[i], attr};
    cells += kLaneCount;
    p += kLaneCount;
  }
  while (p < end && *p != stop && !MovesOrSounds(*p)) *cells++ = Cell{*p++, attr};
  return p;
}

void LocalConsole::WriteText(std::string_view text) {
  for (char ch : text) WriteChar(static_cast<uint8_t>(ch));
}

void LocalConsole::GotoXY(int column, int row) {
  // A place outside the window is ignored, not clamped, so the cursor stays where it was.
  if (column < 1 || column > kCols || row < 1 || row > windowBottom_) return;
  video.SetCursor(column, row);
}

void LocalConsole::ClearWindow() {
  for (int r = 1; r <= windowBottom_; ++r) BlankRow(r);
  video.SetCursor(1, 1);
}

void LocalConsole::ClearToEol() {
  for (int c = WhereX() - 1; c < kCols; ++c) video.At(c, WhereY() - 1) = Cell{' ', currentAttr};
  video.Touch();
}

void LocalConsole::InsertLine() {
  if (WhereY() < windowBottom_) {
    Cell* first = &video.At(0, WhereY() - 1);
    // Copying runs from the end because the rows move down over themselves. With the cursor on row
    // 5 and the bottom at 24, rows 5 to 23 move to 6 to 24 and the old row 24 is lost.
    std::copy_backward(first, first + (windowBottom_ - WhereY()) * kCols,
                       first + (windowBottom_ - WhereY() + 1) * kCols);
  }
  BlankRow(WhereY());
  video.Touch();
}

void LocalConsole::DeleteLine() {
  ScrollUp(WhereY());
}

void LocalConsole::ScrollArea(Area area, int lines, bool up) {
  const int height = area.bottom - area.top + 1;
  // Zero, a negative number or more than the height blanks the whole area.
  if (lines <= 0 || lines > height) lines = height;
  // Rows are walked from the edge the text moves towards, so each source row is read before it is
  // overwritten. Scrolling rows 5 to 10 up by 2 fills row 5 from 7 and row 8 from 10, then blanks
  // 9 and 10.
  for (int i = 0; i < height; ++i) {
    const int row = up ? area.top + i : area.bottom - i;
    const int from = up ? row + lines : row - lines;
    const bool blank = up ? from > area.bottom : from < area.top;
    for (int c = area.left; c <= area.right; ++c)
      video.At(c - 1, row - 1) = blank ? Cell{' ', currentAttr} : video.At(c - 1, from - 1);
  }
  video.Touch();
}

void LocalConsole::FillArea(Area area, uint8_t ch, uint8_t attr) {
  for (int r = area.top; r <= area.bottom; ++r)
    for (int c = area.left; c <= area.right; ++c) video.At(c - 1, r - 1) = Cell{ch, attr};
  video.Touch();
}

void LocalConsole::InsertCell() {
  const int row = WhereY() - 1;
  // Goes right to left so no cell is overwritten before it is copied. The last cell falls off, and
  // the cursor's own cell keeps its old content.
  for (int c = kCols - 1; c >= WhereX(); --c) video.At(c, row) = video.At(c - 1, row);
  video.Touch();
}

void LocalConsole::DeleteCell(uint8_t attr) {
  const int row = WhereY() - 1;
  for (int c = WhereX() - 1; c < kCols - 1; ++c) video.At(c, row) = video.At(c + 1, row);
  video.At(kCols - 1, row) = Cell{' ', attr};
  video.Touch();
}

void LocalConsole::VideoWriteAt(int column, int row, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(kCols)) text = text.substr(0, kCols);
  if (row > VideoMemory::kRows - 1) RunError(255, MOKI_HERE);
  // This must come before the clipping below, which relies on kCols - column being positive. Text
  // past the right edge is cut, not wrapped, and control bytes are drawn as cells.
  if (column >= kCols) return;
  if (column + text.size() > static_cast<std::size_t>(kCols)) text = text.substr(0, kCols - column);
  for (std::size_t i = 0; i < text.size(); ++i)
    video.At(column + static_cast<int>(i), row) = Cell{static_cast<uint8_t>(text[i]), currentAttr};
  video.Touch();
}

}  // namespace moki
