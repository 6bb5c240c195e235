// The local console: the sysop's 80x25 screen and the plain console
// operations the runtime draws with (window, cursor, scrolling, insert and
// delete line, clear). It draws into video memory with CurrentAttr; the
// sysop console mirrors that memory to a real terminal.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/video_memory.h"

namespace moki {

class LocalConsole {
 public:
  VideoMemory video;
  uint8_t currentAttr = 7;  // colour of local output

  // The window always starts at the top left and is 80 wide; it is 23 rows
  // high while a status line is shown, otherwise 25.
  void SetWindowBottom(int bottom);
  int WindowBottom() const { return windowBottom_; }

  // Writes one byte at the cursor the way the PC console did: BEL is the
  // speaker, BS, CR and LF move, LF at the last row scrolls the window.
  void WriteChar(uint8_t ch);
  void WriteText(std::string_view text);
  // WriteChar for each byte from P on, up to the first Stop byte or Last;
  // answers where it stopped. Inline, and drawn characters stored a row's
  // stretch at a time, since the output path spends most of its time here.
  const uint8_t* WriteUntil(const uint8_t* p, const uint8_t* last, uint8_t stop) {
    while (p < last && *p != stop) {
      if (MovesOrSounds(*p)) {
        WriteChar(*p++);
        continue;
      }
      const int row = WhereY(), column = WhereX();
      Cell* cells = &video.At(column - 1, row - 1);
      const uint8_t* end =
          p + std::min<std::ptrdiff_t>(VideoMemory::kColumns - column + 1, last - p);
      const uint8_t* from = p;
      const uint8_t attr = currentAttr;
      const uint8_t* first = p + std::min<std::ptrdiff_t>(kLongStretch, end - p);
      while (p < first && *p != stop && !MovesOrSounds(*p)) *cells++ = Cell{*p++, attr};
      // A stretch as long as that is text, not art between sequences.
      if (p == first) p = DrawLongStretch(p, end, cells, attr, stop);
      const int next = column + static_cast<int>(p - from);
      if (next <= VideoMemory::kColumns) {
        video.SetCursor(next, row);
      } else {
        video.SetCursor(1, row);
        NewLine();
      }
    }
    return p;
  }
  // Moves within the window; a place outside it is ignored.
  void GotoXY(int column, int row);
  int WhereX() const { return video.CursorColumn(); }
  int WhereY() const { return video.CursorRow(); }
  void ClearWindow();
  void ClearToEol();
  void InsertLine();
  void DeleteLine();

  // A rectangle of the screen, 1-based and inclusive.
  struct Area {
    int left, top, right, bottom;
  };
  // Scrolls Area's rows Lines times up or down, bringing in blank rows in
  // CurrentAttr; 0 lines clears it. The cursor stays where it is.
  void ScrollArea(Area area, int lines, bool up);
  // Fills Area with Ch in Attr, written straight into the cells.
  void FillArea(Area area, uint8_t ch, uint8_t attr);
  // The cursor's row from the cursor on moves one cell right; column 80 is lost.
  void InsertCell();
  // The cells right of the cursor move one left; column 80 gets a space in Attr.
  void DeleteCell(uint8_t attr);

  // Stores Text straight into video memory at 0-based Column and Row with
  // CurrentAttr; nothing moves. A row beyond 24 is run-time error 255.
  void VideoWriteAt(int column, int row, std::string_view text);

 private:
  // The bytes WriteChar acts on instead of drawing them: BEL, BS, LF, CR.
  static constexpr bool MovesOrSounds(uint8_t ch) { return ch < 14 && ((0x2580u >> ch) & 1) != 0; }
  static constexpr std::ptrdiff_t kLongStretch = 16;
  // The rest of a stretch from P on, sixteen at a time while none of them
  // is a control, into Cells; answers where it stopped.
  static const uint8_t* DrawLongStretch(const uint8_t* p, const uint8_t* end, Cell* cells,
                                        uint8_t attr, uint8_t stop);
  void ScrollUp(int top);
  void BlankRow(int row);  // 1-based
  void NewLine();
  int windowBottom_ = VideoMemory::kRows;
};

}  // namespace moki
