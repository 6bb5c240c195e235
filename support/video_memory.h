// The local screen: 80 by 25 cells of character and attribute, laid out as
// the PC's text video memory (row after row, 160 bytes a row), and the cursor.
// It is the single truth of what the sysop sees; the sysop console mirrors it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace moki {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class VideoMemory {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  // Column and row count from 0 here.
  Cell& At(int column, int row) { return cells_[row * kColumns + column]; }
  const Cell& At(int column, int row) const { return cells_[row * kColumns + column]; }

  // Cursor, counted from 1 as the console does.
  int CursorColumn() const { return cursorColumn_; }
  int CursorRow() const { return cursorRow_; }
  void SetCursor(int column, int row) {
    cursorColumn_ = column;
    cursorRow_ = row;
    Touch();
  }

  // Bumped on every change so the mirror can skip unchanged frames.
  uint64_t Generation() const { return generation_; }
  void Touch() { ++generation_; }

  // The characters of one row (0-based), for tests and diagnostics.
  std::string RowText(int row) const {
    std::string text;
    for (int c = 0; c < kColumns; ++c) text.push_back(static_cast<char>(At(c, row).ch));
    return text;
  }

  friend bool operator==(const VideoMemory& a, const VideoMemory& b) {
    return a.cells_ == b.cells_ && a.cursorColumn_ == b.cursorColumn_ &&
           a.cursorRow_ == b.cursorRow_;
  }

 private:
  std::array<Cell, kColumns * kRows> cells_{};
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
  uint64_t generation_ = 0;
};

}  // namespace moki
