// The pop-up menu's layout and choosing: hot keys marked or first, where
// the box goes and when it does not fit, the rows drawn, the keys.
#include "runtime/screen/popup_menu.h"

#include <gtest/gtest.h>

namespace moki {
namespace {

// Checks the pop-up menu's logic without a screen or a caller: item text is parsed into a label
// and a hot key, a box is sized and placed for the items, its rows are built as strings, and keys
// are fed to a chooser. The parsed items are the input to the later steps, and the box from a
// successful placement goes on to the row drawing.
std::vector<MenuItem> Items(std::initializer_list<const char*> texts) {
  std::vector<MenuItem> items;
  for (const char* t : texts) items.push_back(ParseMenuItem(t));
  return items;
}

// An ampersand marks the character after it and keeps its case; a doubled one gives a plain
// ampersand and marks nothing. Without a mark the first non-blank character is the key, so "
// View" gives V.
TEST(PopupMenu, HotKeysMarkedOrFirst) {
  struct {
    const char* item;
    std::string text;
    char key;
  } const cases[] = {
      {"Add", "Add", 'A'},
      {"E&xit", "Exit", 'x'},
      {"Salt && pepper", "Salt & pepper", 'S'},
      {"  View", "  View", 'V'},
      {"Tab\there", "Tab here", 'T'},
      {"end&", "end&", 'e'},
  };
  for (const auto& c : cases) {
    const MenuItem item = ParseMenuItem(c.item);
    EXPECT_EQ(item.text, c.text) << c.item;
    EXPECT_EQ(item.hotKey, c.key) << c.item;
  }
}

TEST(PopupMenu, WhereTheBoxGoesAndWhenItDoesNotFit) {
  const std::vector<MenuItem> three = Items({"Add", "View", "Quit"});
  MenuBox box;
  // Column 0 and row 0 ask for centring: a height of 5 in 23 rows leaves 9 above and 9 below,
  // hence row 10.
  ASSERT_EQ(PlaceMenu("Wall", three, 0, 0, 23, &box), MenuProblem::kNone);
  EXPECT_EQ(box.width, 10);  // " Wall " and the borders and blanks
  EXPECT_EQ(box.height, 5);
  EXPECT_EQ(box.column, 35);
  EXPECT_EQ(box.row, 10);
  // The box is 8 wide, "View" plus 4, so it spans columns 70 to 77; its 5 rows end exactly on row
  // 23.
  ASSERT_EQ(PlaceMenu("", three, 70, 19, 23, &box), MenuProblem::kNone);
  EXPECT_EQ(box.column + box.width - 1, 77);
  EXPECT_EQ(PlaceMenu("", three, 73, 1, 23, &box), MenuProblem::kNoRoom);  // past column 79
  EXPECT_EQ(PlaceMenu("", three, 1, 20, 23, &box), MenuProblem::kNoRoom);  // past the last row
  EXPECT_EQ(PlaceMenu("", {}, 0, 0, 23, &box), MenuProblem::kNoItems);
  // 22 items and two border rows need 24 rows, one more than 23; 21 items just fit.
  EXPECT_EQ(PlaceMenu("", std::vector<MenuItem>(22, ParseMenuItem("x")), 0, 0, 23, &box),
            MenuProblem::kNoRoom);
  EXPECT_EQ(PlaceMenu("", std::vector<MenuItem>(21, ParseMenuItem("x")), 0, 0, 23, &box),
            MenuProblem::kNone);
  // 76 characters plus 4 make 80, one past the limit of 79.
  EXPECT_EQ(PlaceMenu("", Items({std::string(76, 'w').c_str()}), 0, 0, 25, &box),
            MenuProblem::kNoRoom);
}

TEST(PopupMenu, TheRowsDrawn) {
  const std::vector<MenuItem> items = Items({"&Add", "View"});
  MenuBox box;
  ASSERT_EQ(PlaceMenu("Go", items, 1, 1, 25, &box), MenuProblem::kNone);
  // Title and longest item both need 8 columns here, and "Add" is padded to match "View".
  EXPECT_EQ(MenuRows("Go", items, box),
            (std::vector<std::string>{"\xda\xc4 Go \xc4\xbf", "\xb3 Add  \xb3", "\xb3 View \xb3",
                                      "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xd9"}));
}

TEST(PopupMenu, TheKeysChoose) {
  using enum MenuChoice::Outcome;
  const std::vector<MenuItem> items = Items({"Add", "View", "E&xit"});
  struct {
    const char* name;
    std::vector<EditEvent> keys;
    MenuChoice::Outcome outcome;
    int selected;
  } const cases[] = {
      {"Enter takes the first", {{EditKey::kEnter, 0}}, kChosen, 0},
      {"Down, Enter", {{EditKey::kDown, 0}, {EditKey::kEnter, 0}}, kChosen, 1},
      {"Up wraps to the last", {{EditKey::kUp, 0}, {EditKey::kEnter, 0}}, kChosen, 2},
      {"Down wraps to the first",
       {{EditKey::kEnd, 0}, {EditKey::kDown, 0}, {EditKey::kEnter, 0}},
       kChosen,
       0},
      {"a hot key in either case", {{EditKey::kChar, 'v'}}, kChosen, 1},
      {"a marked hot key", {{EditKey::kChar, 'X'}}, kChosen, 2},
      {"other keys do nothing", {{EditKey::kChar, 'z'}, {EditKey::kLeft, 0}}, kChoosing, 0},
      {"Esc gives up", {{EditKey::kDown, 0}, {EditKey::kEscape, 0}}, kCancelled, 1},
  };
  for (const auto& c : cases) {
    MenuChoice choice(items);
    MenuChoice::Outcome outcome = kChoosing;
    // Only the last key's outcome is kept.
    for (const EditEvent& key : c.keys) outcome = choice.Key(key);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // The selection is checked after Esc too: it stays where Down left it.
    EXPECT_EQ(choice.Selected(), c.selected) << c.name;
  }
}

}  // namespace
}  // namespace moki
