// A pop-up menu: items in a box over what is on the screen, one of them
// lit; Up and Down (and Home, End) move the light, Enter takes it, an
// item's hot key takes that item at once, Esc gives up. The hot key is the
// letter after an "&" in the item ("E&xit": x; "&&" is an "&"), else the
// item's first character, in either case. What the box covered is put
// back at both ends afterwards: the local screen from its snapshot, the
// caller's by writing the saved cells again.
//
// The layout and the choosing are kept apart from the drawing, so each
// can be tested alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/input/edit_keys.h"

namespace moki {

struct MenuItem {
  std::string text;  // as shown, the marker taken out
  char hotKey = 0;
};
MenuItem ParseMenuItem(std::string_view item);

struct MenuBox {
  int column = 1, row = 1;  // the top left corner
  int width = 0, height = 0;
};

enum class MenuProblem { kNone, kNoItems, kNoRoom };
// Where the box goes: at (column, row), or centred where either is 0. It
// keeps to columns 1 to 79 (a character on the 80th would wrap the local
// cursor) and rows 1 to lastRow.
MenuProblem PlaceMenu(std::string_view title, const std::vector<MenuItem>& items, int column,
                      int row, int lastRow, MenuBox* box);

// The box's rows as text: the border with the title, the items padded.
std::vector<std::string> MenuRows(std::string_view title, const std::vector<MenuItem>& items,
                                  const MenuBox& box);

class MenuChoice {
 public:
  explicit MenuChoice(const std::vector<MenuItem>& items) : items_(items) {}
  enum class Outcome { kChoosing, kChosen, kCancelled };
  Outcome Key(const EditEvent& event);
  int Selected() const { return selected_; }

 private:
  const std::vector<MenuItem>& items_;
  int selected_ = 0;
};

}  // namespace moki
