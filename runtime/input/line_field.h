// One line of input in a field of fixed width at the cursor: a longest
// length, the characters it takes, upper-casing, a mask for passwords, a
// text to start from, a colour. The keys edit it (characters go in at the
// cursor; Backspace, Delete, Left, Right, Home, End); Enter takes it, Esc
// gives it up. A text longer than the field scrolls within it.
//
// It draws only inside its own columns and never with a cursor command:
// characters written, and BS to step left over them, which every terminal
// (plain ones too) takes the same way. What is on the screen is kept, and
// each key sends only what changed. The field and the cursor after it
// must fit on the row, so nothing it writes wraps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/input/edit_keys.h"

namespace moki {

enum class FieldChars : uint8_t { kPrintable = 0, kDigits = 1, kLetters = 2, kAlphanumeric = 3 };

struct FieldOptions {
  uint8_t maxLength = 1;  // 1 to 255
  uint8_t width = 0;      // the columns shown, 0: maxLength
  FieldChars chars = FieldChars::kPrintable;
  std::string allowedSet;  // non-empty: exactly these characters
  bool upperCase = false;
  char mask = 0;  // 0: shown as typed
  std::string defaultText;
};

// Whether options can make a field that starts at `column` (1-based) of
// an 80-column row; the reason when not.
enum class FieldProblem { kNone, kBadOption, kNoRoom };
FieldProblem CheckField(const FieldOptions& options, int column);

// Whether the field takes a character (after upper-casing).
bool FieldTakes(const FieldOptions& options, char ch);

class LineField {
 public:
  // Draws bytes as they are (BS steps one column left).
  using Draw = std::function<void(std::string_view bytes)>;

  // The options must have passed CheckField.
  LineField(const FieldOptions& options, Draw draw);

  enum class Outcome { kEditing, kEntered, kCancelled };
  // Draws the field with its starting text, the cursor after it.
  void Start();
  Outcome Key(const EditEvent& event);
  const std::string& Text() const { return text_; }
  // Where the cursor is, in columns from the field's start.
  int CursorColumn() const { return shownCursor_; }
  int Width() const { return width_; }

 private:
  void Insert(char ch);
  void Render();
  void MoveShownCursor(int to);
  char ShownAt(std::size_t index) const;
  FieldOptions options_;
  Draw draw_;
  int width_;
  std::string text_;
  std::size_t cursor_ = 0;  // in text_
  std::size_t scroll_ = 0;  // the first character shown
  std::string shown_;       // what the field's columns hold now
  int shownCursor_ = 0;
};

}  // namespace moki
