// A row of a terminal as a line field draws on it: characters written at
// the cursor, BS one column left. It notes any step outside the field's
// columns, which a field must never take.
#pragma once

#include <string>
#include <string_view>

namespace moki::testing {

struct FieldScreen {
  explicit FieldScreen(int width) : width(width), cells(static_cast<std::size_t>(width), '.') {}
  int width;
  std::string cells;  // '.' where nothing was drawn
  int cursor = 0;
  bool strayed = false;
  void Draw(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\b') {
        if (cursor == 0)
          strayed = true;
        else
          --cursor;
      } else if (static_cast<unsigned char>(c) < 0x20 || cursor >= width) {
        strayed = true;
      } else {
        cells[static_cast<std::size_t>(cursor++)] = c;
      }
    }
  }
};

}  // namespace moki::testing
