// The door's input services; see door_input.h.
#include "runtime/input/door_input.h"

#include "runtime/input/input_poll.h"
#include "runtime/input/key_filters.h"
#include "runtime/screen/local_console.h"
#include "runtime/screen/output_channel.h"
#include "runtime/screen/popup_menu.h"
#include "runtime/screen/snapshots.h"
#include "runtime/screen/terminal_commands.h"
#include "support/text.h"

namespace moki {
namespace {

// Reads what the caller types as a text field, a message, a menu choice or a single-key answer.
// For the first three, NextEditKey turns raw keys into edit events and feeds them to a field,
// editor or menu object until it reports an outcome; what those draw goes back out through
// WriteShown. Colour changes go through the shared screen_.currentAttr, so the services that
// change it put it back before they return. A plain terminal gets a numbered list in place of the
// popup box, and the single-key services read raw keys without the decoder.
char LowCase(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
}

}  // namespace

// Answers the key as the set spells it, not as typed: 'y' against "Yn" gives 'Y'. An exact match
// is tried first, so a set holding both cases of a letter can tell them apart. Zero means no
// match.
char KeyInSet(std::string_view keys, char key) {
  if (key == '\0') return 0;
  for (char k : keys) {
    if (k == key) return k;
  }
  for (char k : keys) {
    if (UpCaseChar(k) == UpCaseChar(key) || LowCase(k) == LowCase(key)) return k;
  }
  return 0;
}

// The given keys stay in front and both forms of each follow: "yN" becomes "yNYyNn".
std::string BothCases(std::string_view keys) {
  std::string both(keys);
  for (char k : keys) {
    both += UpCaseChar(k);
    both += LowCase(k);
  }
  return both;
}

// A key no service acts on is passed over; so is each byte of a sequence.
EditEvent DoorInput::NextEditKey(EditKeyDecoder& decoder) {
  for (;;) {
    const char key = input_.GetKey();
    // The key is read in a statement of its own before the poll, so the decoder learns whether
    // another key waits after this one. As two arguments of one call, their order would not be
    // fixed.
    const EditEvent event = decoder.Feed(key, input_.PollInput());
    if (event.key != EditKey::kNone) return event;
  }
}

// A grave accent starts an embedded code in written text, so it is doubled to show as itself.
// Control bytes pass unchanged, which lets the CR LF of the numbered list act.
void DoorInput::WriteShown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char ch : text) {
    shown += ch;
    if (ch == '\x60') shown += ch;
  }
  out_.Write(shown);
}

// Foreground, background and blink in one change, so one sequence goes.
void DoorInput::SetAttribute(uint8_t attr) {
  // SyncAttribute is passed no attribute, so the new one has to be in place before the call.
  screen_.currentAttr = attr;
  term_.SyncAttribute();
}

// Colour 0 keeps the current colour. A cancelled field answers nullopt, which differs from an
// empty string entered on purpose.
std::optional<std::string> DoorInput::InputText(const FieldOptions& options, uint8_t colour) {
  const uint8_t before = screen_.currentAttr;
  const bool coloured = colour != 0 && term_.EmulationMode() != Emulation::kPlain;
  if (coloured) SetAttribute(colour);
  LineField field(options, [this](std::string_view bytes) { WriteShown(bytes); });
  field.Start();
  EditKeyDecoder decoder;
  LineField::Outcome outcome = LineField::Outcome::kEditing;
  while (outcome == LineField::Outcome::kEditing) outcome = field.Key(NextEditKey(decoder));
  // Put back on the way out, not in a destructor: writing may meet the end.
  if (coloured) SetAttribute(before);
  if (outcome == LineField::Outcome::kCancelled) return std::nullopt;
  return field.Text();
}

std::optional<std::vector<std::string>> DoorInput::EditMessage(const EditorOptions& options) {
  // The message starts at column 1, so a line already begun is ended first.
  if (screen_.WhereX() != 1) out_.Write("\r\n");
  MessageEditor editor(
      options, [this](std::string_view bytes) { WriteShown(bytes); },
      [this](int column) {
        // False tells the editor the cursor did not move up. The test for row 1 also keeps the
        // target row from becoming 0, as rows count from 1.
        if (term_.EmulationMode() == Emulation::kPlain || screen_.WhereY() <= 1) return false;
        term_.MoveCursor(static_cast<uint8_t>(column), static_cast<uint8_t>(screen_.WhereY() - 1));
        return true;
      });
  EditKeyDecoder decoder;
  for (;;) {
    switch (editor.Key(NextEditKey(decoder))) {
      case MessageEditor::Outcome::kEditing:
        break;
      case MessageEditor::Outcome::kSaved:
        return editor.Lines();
      case MessageEditor::Outcome::kAborted:
        return std::nullopt;
    }
  }
}

std::optional<std::size_t> DoorInput::PopupMenu(std::string_view title,
                                                const std::vector<MenuItem>& items,
                                                const MenuBox& box) {
  if (term_.EmulationMode() == Emulation::kPlain) return NumberedList(title, items);
  // Taken before the first row is drawn, since afterwards the covered cells would be the box's
  // own.
  const WindowSnapshot under =
      snapshots_.SaveWindow(static_cast<uint8_t>(box.column), static_cast<uint8_t>(box.row),
                            static_cast<uint8_t>(box.width), static_cast<uint8_t>(box.height));
  const std::vector<std::string> rows = MenuRows(title, items, box);
  auto drawRow = [&](std::size_t r, bool lit) {
    term_.MoveCursor(static_cast<uint8_t>(box.column), static_cast<uint8_t>(box.row + r));
    SetAttribute(kMenuColour);
    // The first and last rows are the frame and are never lit. Item n, counted from 0, stands on
    // row n + 1.
    if (r == 0 || r + 1 == rows.size()) {
      WriteShown(rows[r]);
      return;
    }
    WriteShown(rows[r].substr(0, 1));
    SetAttribute(lit ? kMenuLitColour : kMenuColour);
    // Only the inside is lit; the side characters keep the menu colour. A row of 20 lights the
    // middle 18.
    WriteShown(rows[r].substr(1, rows[r].size() - 2));
    SetAttribute(kMenuColour);
    WriteShown(rows[r].substr(rows[r].size() - 1));
  };
  for (std::size_t r = 0; r < rows.size(); ++r) drawRow(r, r == 1);
  MenuChoice choice(items);
  EditKeyDecoder decoder;
  MenuChoice::Outcome outcome = MenuChoice::Outcome::kChoosing;
  while (outcome == MenuChoice::Outcome::kChoosing) {
    const int before = choice.Selected();
    outcome = choice.Key(NextEditKey(decoder));
    // Only the two rows that changed are sent again: a move from item 2 to item 3 redraws rows 3
    // and 4.
    if (outcome == MenuChoice::Outcome::kChoosing && choice.Selected() != before) {
      drawRow(static_cast<std::size_t>(before) + 1, false);
      drawRow(static_cast<std::size_t>(choice.Selected()) + 1, true);
    }
  }
  // What the box covered comes back on the way out; an end met meanwhile
  // sends nothing more.
  PutBackUnder(under);
  if (outcome == MenuChoice::Outcome::kCancelled) return std::nullopt;
  return static_cast<std::size_t>(choice.Selected());
}

// The caller's side is written again from the saved cells (controls as
// blanks, since they would act); the local side then gets its exact cells,
// cursor and colour back from the snapshot, where the caller's now are too.
void DoorInput::PutBackUnder(const WindowSnapshot& under) {
  // Runs on across the rows, as the cells lie row after row: with a width of 10, row 2 starts at
  // cell 20.
  std::size_t i = 0;
  for (int r = 0; r < under.height; ++r) {
    term_.MoveCursor(under.column, static_cast<uint8_t>(under.row + r));
    std::string run;
    for (int c = 0; c < under.width; ++c, ++i) {
      const Cell& cell = under.cells[i];
      // The run gathered so far goes out before the colour changes, or its characters would take
      // the next cell's colour.
      if (cell.attr != screen_.currentAttr) {
        WriteShown(run);
        run.clear();
        SetAttribute(cell.attr);
      }
      const auto ch = static_cast<uint8_t>(cell.ch);
      run += (ch < 0x20 || ch == 0x7f) ? ' ' : static_cast<char>(ch);
    }
    WriteShown(run);
  }
  SetAttribute(under.sentAttr);
  term_.MoveCursor(under.cursorColumn, under.cursorRow);
  snapshots_.RestoreWindow(under);
}

std::optional<std::size_t> DoorInput::NumberedList(std::string_view title,
                                                   const std::vector<MenuItem>& items) {
  std::string list = "\r\n";
  if (!title.empty()) list += std::string(title) + "\r\n";
  for (std::size_t i = 0; i < items.size(); ++i)
    list += "  " + std::to_string(i + 1) + ". " + items[i].text + "\r\n";
  WriteShown(list);
  const std::string count = std::to_string(items.size());
  FieldOptions number;
  // Room for as many digits as the highest number has: 12 items allow two, which also keeps
  // std::stoul from overflowing.
  number.maxLength = static_cast<uint8_t>(count.size());
  number.chars = FieldChars::kDigits;
  for (;;) {
    WriteShown("Choice (1-" + count + "): ");
    const std::optional<std::string> typed = InputText(number, 0);
    WriteShown("\r\n");
    if (!typed) return std::nullopt;
    // std::stoul throws on empty text, so an empty entry asks again before it is reached.
    if (typed->empty()) continue;
    const std::size_t chosen = std::stoul(*typed);
    // With 12 items, "0" and "13" ask again and "3" answers index 2.
    if (chosen >= 1 && chosen <= items.size()) return chosen - 1;
  }
}

char DoorInput::GetAnswer(std::string_view keys) {
  for (;;) {
    const char key = input_.GetKey();
    if (key == '\0') {
      // The scan code must not be taken for an answer: Up arrow comes as 0 and then 72, which is
      // the letter H.
      input_.GetKey();  // an extended key, read whole
      continue;
    }
    if (const char answer = KeyInSet(keys, key)) return answer;
  }
}

char DoorInput::HotKeyText(std::string_view text, std::string_view keys) {
  // Set before the write, so that a key pressed while the text is still going out can stop it and
  // serve as the answer.
  filters_.SetStopKeys(PString(BothCases(keys)));
  out_.Write(text);
  if (filters_.StopKeyHit()) {
    const char key = filters_.WaitStopKey();
    if (const char answer = KeyInSet(keys, key)) return answer;
  }
  // No answer came during the text, so the stop keys are cleared before GetAnswer reads keys
  // directly.
  filters_.SetStopKeys("");
  return GetAnswer(keys);
}

}  // namespace moki
