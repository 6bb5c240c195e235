// What a terminal shows after everything the door sent it, read through
// libvterm (with the alternate screen, as ncurses uses it).
#pragma once

#include <vterm.h>

#include <string>
#include <vector>

namespace moki::e2e {

// Every row of a terminal of the given size, non-ASCII characters as '?'.
inline std::vector<std::string> ShownRows(const std::string& sent, int rows, int columns) {
  VTerm* vt = vterm_new(rows, columns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, sent.data(), sent.size());
  std::vector<std::string> shown(rows);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      const uint32_t ch = cell.chars[0];
      shown[row].push_back(ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?');
    }
  }
  vterm_free(vt);
  return shown;
}

// One row (0-based) of an 80 by 25 terminal.
inline std::string ShownRow(const std::string& sent, int row) {
  return ShownRows(sent, 25, 80)[row];
}

}  // namespace moki::e2e
