// The message editor: word wrap at the margin, Enter, Backspace back
// across lines with and without cursor moves, the line limit, and the keys
// that save and give up.
#include "runtime/input/message_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moki {
namespace {

// A terminal as the editor draws on it: rows of text, a cursor, and a note
// of anything written past the margin.
struct Page {
  explicit Page(int width) : width(width) {}
  int width;
  std::vector<std::string> rows{std::string()};
  int column = 0, row = 0;
  bool pastMargin = false;
  void Draw(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\b') {
        if (column > 0) --column;
      } else if (c == '\r') {
        column = 0;
      } else if (c == '\n') {
        if (++row == static_cast<int>(rows.size())) rows.emplace_back();
      } else {
        if (column >= width) pastMargin = true;
        std::string& r = rows[static_cast<std::size_t>(row)];
        if (static_cast<int>(r.size()) <= column)
          r.resize(static_cast<std::size_t>(column) + 1, ' ');
        r[static_cast<std::size_t>(column++)] = c;
      }
    }
  }
  std::string Row(int r) const {
    std::string text = rows[static_cast<std::size_t>(r)];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

struct Edited {
  MessageEditor::Outcome outcome;
  std::vector<std::string> lines;
  Page page;
};

Edited Edit(std::string_view keys, EditorOptions options = {}, bool cursorMoves = true) {
  Page page(options.width);
  MessageEditor editor(
      options, [&](std::string_view b) { page.Draw(b); },
      [&](int column) {
        if (!cursorMoves || page.row == 0) return false;
        --page.row;
        page.column = column - 1;
        return true;
      });
  EditKeyDecoder decoder;
  MessageEditor::Outcome outcome = MessageEditor::Outcome::kEditing;
  for (std::size_t i = 0; i < keys.size() && outcome == MessageEditor::Outcome::kEditing; ++i)
    outcome = editor.Key(decoder.Feed(keys[i], i + 1 < keys.size()));
  EXPECT_FALSE(page.pastMargin);
  return {outcome, editor.Lines(), page};
}

using Lines = std::vector<std::string>;

TEST(MessageEditor, SavesAndGivesUp) {
  using enum MessageEditor::Outcome;
  struct {
    const char* name;
    std::string_view keys;
    MessageEditor::Outcome outcome;
    Lines lines;
  } const cases[] = {
      {"Ctrl-Z saves", "hello\rworld\x1a", kSaved, {"hello", "world"}},
      {"/S alone on a line saves", "hello\r/s\r", kSaved, {"hello"}},
      {"/S inside a line is text", "a /S\r\x1a", kSaved, {"a /S"}},
      {"empty lines at the end left out", "hi\r\r\r\x1a", kSaved, {"hi"}},
      {"empty lines between kept", "a\r\rb\x1a", kSaved, {"a", "", "b"}},
      {"Esc gives up", "hello\x1b", kAborted, {"hello"}},
      {"/A alone on a line gives up", "hello\r/A\r", kAborted, {"hello", "/A"}},
      {"an arrow's sequence is no Esc", "ab\x1b[Dc\x1a", kSaved, {"abc"}},
  };
  for (const auto& c : cases) {
    const Edited e = Edit(c.keys);
    EXPECT_EQ(e.outcome, c.outcome) << c.name;
    if (c.outcome == kSaved) {
      EXPECT_EQ(e.lines, c.lines) << c.name;
    }
  }
}

TEST(MessageEditor, AWordPastTheMarginGoesOnToTheNextLine) {
  EditorOptions narrow;
  narrow.width = 10;
  const Edited e = Edit("the quick brown fox\x1a", narrow);
  EXPECT_EQ(e.lines, (Lines{"the quick", "brown fox"}));
  EXPECT_EQ(e.page.Row(0), "the quick");  // "b" was taken back off the row
  EXPECT_EQ(e.page.Row(1), "brown fox");
  // A word as long as the line breaks where the margin is.
  EXPECT_EQ(Edit("abcdefghijkl\x1a", narrow).lines, (Lines{"abcdefghij", "kl"}));
  // A blank at the margin only ends the line.
  EXPECT_EQ(Edit("abcdefghij xy\x1a", narrow).lines, (Lines{"abcdefghij", "xy"}));
}

TEST(MessageEditor, BackspaceGoesBackIntoTheLineBefore) {
  // With cursor moves the cursor goes up to the end of that line.
  const Edited up = Edit("one\r\b\bX\x1a");
  EXPECT_EQ(up.lines, (Lines{"onX"}));
  EXPECT_EQ(up.page.Row(0), "onX");
  // Without, the line is written again below.
  const Edited plain = Edit("one\r\b\bX\x1a", {}, false);
  EXPECT_EQ(plain.lines, (Lines{"onX"}));
  EXPECT_EQ(plain.page.Row(2), "onX");
  // At the first line's start there is nothing to go back to.
  EXPECT_EQ(Edit("\b\ba\x1a").lines, (Lines{"a"}));
}

TEST(MessageEditor, NoMoreLinesThanAllowed) {
  EditorOptions two;
  two.maxLines = 2;
  two.width = 10;
  EXPECT_EQ(Edit("a\rb\rc\x1a", two).lines, (Lines{"a", "bc"}));
  EXPECT_EQ(Edit("abcdefghij klmnopqrst uvw\x1a", two).lines, (Lines{"abcdefghij", "klmnopqrst"}));
}

TEST(MessageEditor, OptionsOutOfRange) {
  EXPECT_TRUE(EditorOptionsValid({1, 10}));
  EXPECT_TRUE(EditorOptionsValid({255, 79}));
  EXPECT_FALSE(EditorOptionsValid({0, 79}));
  EXPECT_FALSE(EditorOptionsValid({256, 79}));
  EXPECT_FALSE(EditorOptionsValid({10, 9}));
  EXPECT_FALSE(EditorOptionsValid({10, 80}));
}

}  // namespace
}  // namespace moki
