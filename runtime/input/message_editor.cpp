// The line-by-line message editor; see message_editor.h.
#include "runtime/input/message_editor.h"

namespace moki {
namespace {

constexpr char kCtrlZ = 0x1a;

// Exactly two characters, so "/S" with a blank after it is ordinary text. Adding 32 gives the
// ASCII small letter: 'S' (83) to 's' (115).
bool Command(const std::string& line, char letter) {
  return line.size() == 2 && line[0] == '/' && (line[1] == letter || line[1] == letter + 32);
}

}  // namespace

bool EditorOptionsValid(const EditorOptions& options) {
  return options.maxLines >= 1 && options.maxLines <= 255 && options.width >= 10 &&
         options.width <= 79;
}

MessageEditor::MessageEditor(const EditorOptions& options, Draw draw, MoveUp moveUp)
    : options_(options), draw_(std::move(draw)), moveUp_(std::move(moveUp)), lines_(1) {}

MessageEditor::Outcome MessageEditor::Key(const EditEvent& event) {
  switch (event.key) {
    case EditKey::kChar:
      Type(event.ch);
      break;
    case EditKey::kEnter:
      if (Command(Current(), 'S')) {
        // The command is not part of the message. A lone "/S" leaves lines_ empty, which Lines()
        // allows for but Current() does not.
        lines_.pop_back();
        draw_("\r\n");
        return Outcome::kSaved;
      }
      if (Command(Current(), 'A')) {
        draw_("\r\n");
        return Outcome::kAborted;
      }
      // With maxLines reached this draws and adds nothing, so Enter has no effect.
      NewLine();
      break;
    case EditKey::kBackspace:
      if (!Current().empty()) {
        lines_.back().pop_back();
        draw_("\b \b");
      } else if (lines_.size() > 1) {
        BackOverLine();
      }
      break;
    case EditKey::kControl:
      if (event.ch == kCtrlZ) {
        draw_("\r\n");
        return Outcome::kSaved;
      }
      break;
    case EditKey::kEscape:
      draw_("\r\n");
      return Outcome::kAborted;
    default:
      break;
  }
  return Outcome::kEditing;
}

// With width 10, 'D' after "HELLO WORL" rubs out "WORL", cuts the line to "HELLO" without its
// blank, and starts the next with "WORLD". On the last allowed line a character past the margin is
// dropped.
void MessageEditor::Type(char ch) {
  std::string& line = lines_.back();
  if (static_cast<int>(line.size()) < options_.width) {
    line += ch;
    draw_(std::string_view(&ch, 1));
    return;
  }
  // At the margin: a blank only ends the line; otherwise the last word
  // goes with the character onto the next, or the line breaks where it is.
  if (lines_.size() >= static_cast<std::size_t>(options_.maxLines)) return;
  if (ch == ' ') {
    NewLine();
    return;
  }
  std::string word;
  const std::size_t blank = line.rfind(' ');
  // A blank in the first column does not count as a break, as it would leave an empty line behind.
  if (blank != std::string::npos && blank > 0) {
    word = line.substr(blank + 1);
    std::string takeBack;
    for (std::size_t i = 0; i < word.size(); ++i) takeBack += "\b \b";
    draw_(takeBack);
    line.resize(blank);
  }
  NewLine();
  word += ch;
  // Uses lines_.back() because NewLine may have moved the vector's storage, leaving the reference
  // line invalid.
  lines_.back() = word;
  draw_(word);
}

bool MessageEditor::NewLine() {
  if (lines_.size() >= static_cast<std::size_t>(options_.maxLines)) return false;
  draw_("\r\n");
  lines_.emplace_back();
  return true;
}

// Needs at least two lines. It removes just the empty line: the one before keeps all its
// characters, and the cursor lands after them (5 characters, column 6).
void MessageEditor::BackOverLine() {
  lines_.pop_back();
  const std::string& line = lines_.back();
  if (!moveUp_(static_cast<int>(line.size()) + 1)) {
    draw_("\r\n");
    draw_(line);
  }
}

// Trims a copy, so editing can go on afterwards. Empty lines between others are kept.
std::vector<std::string> MessageEditor::Lines() const {
  std::vector<std::string> lines = lines_;
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace moki
