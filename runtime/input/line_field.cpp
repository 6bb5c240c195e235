// A field of line input; see line_field.h.
#include "runtime/input/line_field.h"

#include <algorithm>

#include "support/text.h"

namespace moki {
namespace {

constexpr int kColumns = 80;

// The cast matters where char is signed: a code page byte such as 0x82 would be negative and fail
// the test against 0x20.
bool Printable(char ch) {
  const auto b = static_cast<uint8_t>(ch);
  return b >= 0x20 && b != 0x7f;
}

bool Digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// ASCII letters, and code page 437's accented ones (Ç to Ü, á to Ñ, ß).
bool Letter(char ch) {
  const auto b = static_cast<uint8_t>(ch);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 0x80 && b <= 0x9a) ||
         (b >= 0xa0 && b <= 0xa5) || b == 0xe1;
}

// CheckField and the constructor both ask here, so the width that was checked is the width that is
// drawn.
int WidthOf(const FieldOptions& options) {
  return options.width != 0 ? options.width : options.maxLength;
}

}  // namespace

// Control characters are refused before the set is looked at, so an allowedSet cannot let them in.
// A non-empty allowedSet then decides alone and chars is not consulted.
bool FieldTakes(const FieldOptions& options, char ch) {
  if (!Printable(ch)) return false;
  if (!options.allowedSet.empty()) return options.allowedSet.find(ch) != std::string::npos;
  switch (options.chars) {
    case FieldChars::kPrintable:
      return true;
    case FieldChars::kDigits:
      return Digit(ch);
    case FieldChars::kLetters:
      return Letter(ch);
    case FieldChars::kAlphanumeric:
      return Digit(ch) || Letter(ch);
  }
  return false;
}

// The room test counts the cursor's place after the field: from column 1 a width of 79 passes (1 +
// 79 = 80), a width of 80 gives 81 and kNoRoom.
FieldProblem CheckField(const FieldOptions& options, int column) {
  if (options.maxLength == 0 || options.chars > FieldChars::kAlphanumeric) {
    return FieldProblem::kBadOption;
  }
  if (options.mask != 0 && !Printable(options.mask)) return FieldProblem::kBadOption;
  if (options.defaultText.size() > options.maxLength) return FieldProblem::kBadOption;
  for (char ch : options.defaultText) {
    // Tested as the constructor will store it: with upperCase and the set "YN", a default of "y"
    // passes as "Y".
    const char shown = options.upperCase ? UpCaseChar(ch) : ch;
    if (!FieldTakes(options, shown)) return FieldProblem::kBadOption;
  }
  // The cursor after the last column stays on the row.
  if (column < 1 || column + WidthOf(options) > kColumns) return FieldProblem::kNoRoom;
  return FieldProblem::kNone;
}

// The default goes in without passing Insert, so its length and characters rest on CheckField
// alone.
LineField::LineField(const FieldOptions& options, Draw draw)
    : options_(options), draw_(std::move(draw)), width_(WidthOf(options)) {
  text_ = options_.defaultText;
  if (options_.upperCase) {
    for (char& ch : text_) ch = UpCaseChar(ch);
  }
  cursor_ = text_.size();
}

// Must come before the first Key, since Render compares against shown_, which is empty until here.
// The screen cursor must stand on the field's first column.
void LineField::Start() {
  // Nothing on the screen is taken to be the field's yet.
  shown_.assign(static_cast<std::size_t>(width_), '\0');
  shownCursor_ = 0;
  // No wanted character is NUL, so every column differs and is written. Width 5 with "AB" sends
  // "AB" and three blanks, then three BS.
  Render();
}

LineField::Outcome LineField::Key(const EditEvent& event) {
  switch (event.key) {
    case EditKey::kChar:
      Insert(options_.upperCase ? UpCaseChar(event.ch) : event.ch);
      break;
    case EditKey::kBackspace:
      if (cursor_ > 0) text_.erase(--cursor_, 1);
      break;
    case EditKey::kDelete:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      break;
    case EditKey::kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case EditKey::kRight:
      if (cursor_ < text_.size()) ++cursor_;
      break;
    case EditKey::kHome:
      cursor_ = 0;
      break;
    case EditKey::kEnd:
      cursor_ = text_.size();
      break;
    // The cursor goes to the end of the text, so whatever is written next does not land inside it.
    case EditKey::kEnter:
      cursor_ = text_.size();
      Render();
      return Outcome::kEntered;
    case EditKey::kEscape:
      return Outcome::kCancelled;
    case EditKey::kUp:
    case EditKey::kDown:
    case EditKey::kControl:
    case EditKey::kNone:
      return Outcome::kEditing;
  }
  Render();
  return Outcome::kEditing;
}

// A refused character changes nothing, and the Render after it then finds nothing to send.
void LineField::Insert(char ch) {
  if (text_.size() >= options_.maxLength || !FieldTakes(options_, ch)) return;
  text_.insert(cursor_++, 1, ch);
}

char LineField::ShownAt(std::size_t index) const {
  if (index >= text_.size()) return ' ';
  return options_.mask != 0 ? options_.mask : text_[index];
}

void LineField::Render() {
  // A field that scrolls keeps its cursor on one of its own columns; one
  // that holds the whole text may have it just after the last.
  const std::size_t width = static_cast<std::size_t>(width_);
  // With maxLength 10 and width 5 this is 4. Eight characters with the cursor at the end scroll by
  // 4: characters 4 to 7 show, and the last column stays blank for the cursor.
  const std::size_t lastCursor = options_.maxLength <= width ? width : width - 1;
  // Pulls the text back when it has shrunk: one Backspace in that example lowers the limit to 3,
  // so no second blank column opens.
  scroll_ = std::min(scroll_, text_.size() > lastCursor ? text_.size() - lastCursor : 0);
  // Has to precede the next test, whose unsigned subtraction would wrap with the cursor left of
  // scroll_.
  if (cursor_ < scroll_) scroll_ = cursor_;
  if (cursor_ - scroll_ > lastCursor) scroll_ = cursor_ - lastCursor;

  std::string wanted(width, ' ');
  for (std::size_t i = 0; i < width; ++i) wanted[i] = ShownAt(scroll_ + i);
  // Narrows the drawing to the span from the first to the last difference: "CAT  " to "CART "
  // sends just "RT".
  std::size_t first = 0;
  while (first < width && wanted[first] == shown_[first]) ++first;
  if (first < width) {
    std::size_t last = width;
    while (last > first && wanted[last - 1] == shown_[last - 1]) --last;
    MoveShownCursor(static_cast<int>(first));
    shown_.replace(first, last - first, wanted, first, last - first);
    draw_(std::string_view(shown_).substr(first, last - first));
    shownCursor_ = static_cast<int>(last);
  }
  MoveShownCursor(static_cast<int>(cursor_ - scroll_));
}

// Left by BS; right by writing again what the columns already hold.
void LineField::MoveShownCursor(int to) {
  if (to < shownCursor_) {
    draw_(std::string(static_cast<std::size_t>(shownCursor_ - to), '\b'));
  } else if (to > shownCursor_) {
    // Taken from shown_, not text_, so a masked field sends its mask again and not the password.
    draw_(std::string_view(shown_).substr(static_cast<std::size_t>(shownCursor_),
                                          static_cast<std::size_t>(to - shownCursor_)));
  }
  shownCursor_ = to;
}

}  // namespace moki
