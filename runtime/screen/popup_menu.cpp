// The pop-up menu's layout and choosing; see popup_menu.h.
#include "runtime/screen/popup_menu.h"

#include <algorithm>

#include "support/text.h"

namespace moki {
namespace {

// Code page 437's single-line box.
constexpr char kTopLeft = '\xda', kTopRight = '\xbf', kBottomLeft = '\xc0', kBottomRight = '\xd9',
               kAcross = '\xc4', kDown = '\xb3';
constexpr int kLastColumn = 79;

// Controls would act on the way out; a menu shows them as blanks.
std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return shown;
}

}  // namespace

// Blanks from Shown replace bytes one for one, so the text keeps its length. "&&x" shows "&x" with
// no marked key, and the fallback below then makes "&" the hot key.
MenuItem ParseMenuItem(std::string_view item) {
  MenuItem parsed;
  for (std::size_t i = 0; i < item.size(); ++i) {
    // A marker at the very end has nothing after it and stays in the text as a plain "&".
    if (item[i] == '&' && i + 1 < item.size()) {
      ++i;
      // The first marked letter wins: "&A&B" shows "AB" and answers to A.
      if (item[i] != '&' && parsed.hotKey == 0) parsed.hotKey = item[i];
    }
    parsed.text += item[i];
  }
  parsed.text = Shown(parsed.text);
  if (parsed.hotKey == 0) {
    // An item of blanks alone keeps hotKey at 0.
    const std::size_t first = parsed.text.find_first_not_of(' ');
    if (first != std::string::npos) parsed.hotKey = parsed.text[first];
  }
  return parsed;
}

MenuProblem PlaceMenu(std::string_view title, const std::vector<MenuItem>& items, int column,
                      int row, int lastRow, MenuBox* box) {
  if (items.empty()) return MenuProblem::kNoItems;
  // The title needs a blank on each side of it in the top border; MenuRows relies on this
  // allowance.
  std::size_t widest = title.size() + 2;
  for (const MenuItem& item : items) widest = std::max(widest, item.text.size());
  // A border and a blank on each side.
  const std::size_t width = widest + 4;
  const std::size_t height = items.size() + 2;
  // Tested before the sizes are narrowed to int. A widest text of 75 gives 79 columns and fits; 76
  // is refused.
  if (width > kLastColumn || static_cast<int>(height) > lastRow) return MenuProblem::kNoRoom;
  box->width = static_cast<int>(width);
  box->height = static_cast<int>(height);
  // A width of 20 starts at (79 - 20) / 2 + 1 = 30 and ends at column 49.
  box->column = column != 0 ? column : (kLastColumn - box->width) / 2 + 1;
  box->row = row != 0 ? row : (lastRow - box->height) / 2 + 1;
  // A centred box passes; this catches a given position that is negative or runs off an edge. The
  // box is already filled in by now, so go by the result and not by its fields.
  if (box->column < 1 || box->row < 1 || box->column + box->width - 1 > kLastColumn ||
      box->row + box->height - 1 > lastRow)
    return MenuProblem::kNoRoom;
  return MenuProblem::kNone;
}

std::vector<std::string> MenuRows(std::string_view title, const std::vector<MenuItem>& items,
                                  const MenuBox& box) {
  // The box must come from PlaceMenu for this same title and items, or the unsigned subtraction
  // that centres the title could wrap.
  const std::size_t inner = static_cast<std::size_t>(box.width) - 2;
  std::vector<std::string> rows;
  std::string top(inner, kAcross);
  if (!title.empty()) {
    const std::string named = " " + Shown(title) + " ";
    // With a title of 4 and a widest item of 10, inner is 12 and the padded title 6, so it starts
    // at offset 3 with border on both sides.
    top.replace((inner - named.size()) / 2, named.size(), named);
  }
  rows.push_back(kTopLeft + top + kTopRight);
  for (const MenuItem& item : items) {
    std::string line = " " + item.text;
    line.resize(inner, ' ');
    rows.push_back(kDown + line + kDown);
  }
  rows.push_back(kBottomLeft + std::string(inner, kAcross) + kBottomRight);
  return rows;
}

// Needs at least one item, as the arrows take a remainder by the count; PlaceMenu turns an empty
// list away.
MenuChoice::Outcome MenuChoice::Key(const EditEvent& event) {
  const int count = static_cast<int>(items_.size());
  switch (event.key) {
    case EditKey::kUp:
      // Adding count first keeps the sum from going negative: of 3 items, Up from 0 gives 2 % 3 =
      // 2, the last.
      selected_ = (selected_ + count - 1) % count;
      break;
    case EditKey::kDown:
      selected_ = (selected_ + 1) % count;
      break;
    case EditKey::kHome:
      selected_ = 0;
      break;
    case EditKey::kEnd:
      selected_ = count - 1;
      break;
    case EditKey::kEnter:
      return Outcome::kChosen;
    case EditKey::kEscape:
      return Outcome::kCancelled;
    case EditKey::kChar:
      for (int i = 0; i < count; ++i) {
        // Where two items share a hot key, the earlier one is taken.
        if (UpCaseChar(items_[static_cast<std::size_t>(i)].hotKey) == UpCaseChar(event.ch)) {
          selected_ = i;
          return Outcome::kChosen;
        }
      }
      break;
    default:
      break;
  }
  return Outcome::kChoosing;
}

}  // namespace moki
