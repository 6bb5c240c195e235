// Fuzz target: a pop-up menu of any title, items and place, then any keys.
// The first bytes are the place and the last row; then the title and the
// items, each ended by a NUL; the rest are keys. Whatever comes, a box that
// is placed keeps to columns 1 to 79 and its rows, every row drawn is as
// wide as the box, and the light never leaves the items.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/input/edit_keys.h"
#include "runtime/screen/popup_menu.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki;
  if (size < 4) return 0;
  const int column = data[0] % 90;
  const int row = data[1] % 30;
  const int lastRow = 23 + data[2] % 3;
  const int count = data[3] % 30;
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  auto next = [&rest] {
    const std::size_t end = rest.find('\0');
    std::string text(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return text;
  };
  const std::string title = next();
  std::vector<MenuItem> items;
  for (int i = 0; i < count; ++i) items.push_back(ParseMenuItem(next()));
  MenuBox box;
  if (PlaceMenu(title, items, column, row, lastRow, &box) != MenuProblem::kNone) return 0;
  Check(box.column >= 1 && box.column + box.width - 1 <= 79);
  Check(box.row >= 1 && box.row + box.height - 1 <= lastRow);
  const std::vector<std::string> rows = MenuRows(title, items, box);
  Check(static_cast<int>(rows.size()) == box.height);
  for (const std::string& r : rows) {
    Check(static_cast<int>(r.size()) == box.width);
    for (char c : r) Check(static_cast<unsigned char>(c) >= 0x20);
  }
  MenuChoice choice(items);
  EditKeyDecoder decoder;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const MenuChoice::Outcome outcome = choice.Key(decoder.Feed(rest[i], i + 1 < rest.size()));
    Check(choice.Selected() >= 0 && choice.Selected() < static_cast<int>(items.size()));
    if (outcome != MenuChoice::Outcome::kChoosing) break;
  }
  return 0;
}
