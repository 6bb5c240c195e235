// A message typed line by line, for callers of every kind: characters are
// written as typed, a word that passes the right margin is taken back
// (BS, blank, BS for each of its characters) and goes on the next line,
// Enter starts a new line, Backspace at a line's start goes back into the
// line before (the cursor moved up where the terminal can, the line
// written again below where it cannot). Up to a number of lines.
//
// Ctrl-Z, or "/S" alone on a line and Enter, saves; Esc, or "/A" alone on
// a line and Enter, gives up. Nothing is written past the margin, so no
// row ever wraps.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/input/edit_keys.h"

namespace moki {

struct EditorOptions {
  int maxLines = 50;  // 1 to 255
  int width = 79;     // the right margin: 10 to 79 columns
};

bool EditorOptionsValid(const EditorOptions& options);

class MessageEditor {
 public:
  // Draws bytes as they are (BS one column left, CR LF a new row).
  using Draw = std::function<void(std::string_view bytes)>;
  // Moves the cursor one row up to a column (1-based); false where the
  // terminal has no cursor moves.
  using MoveUp = std::function<bool(int column)>;

  MessageEditor(const EditorOptions& options, Draw draw, MoveUp moveUp);

  enum class Outcome { kEditing, kSaved, kAborted };
  Outcome Key(const EditEvent& event);
  // The lines typed, without the empty ones at the end.
  std::vector<std::string> Lines() const;
  // The line being typed, and how many there are.
  const std::string& Current() const { return lines_.back(); }
  int LineCount() const { return static_cast<int>(lines_.size()); }

 private:
  void Type(char ch);
  bool NewLine();
  void BackOverLine();
  EditorOptions options_;
  Draw draw_;
  MoveUp moveUp_;
  std::vector<std::string> lines_;  // the last is the one being typed
};

}  // namespace moki
