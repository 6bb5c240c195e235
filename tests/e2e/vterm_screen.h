// What a terminal shows after everything the door sent it, read through
// libvterm (with the alternate screen, as ncurses uses it).
#pragma once

#include <vterm.h>

#include <string>

namespace moki::e2e {

// One row (0-based) of an 80 by 25 terminal, non-ASCII characters as '?'.
inline std::string ShownRow(const std::string& sent, int row) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, sent.data(), sent.size());
  std::string text;
  for (int column = 0; column < 80; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    const uint32_t ch = cell.chars[0];
    text.push_back(ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?');
  }
  vterm_free(vt);
  return text;
}

}  // namespace moki::e2e
