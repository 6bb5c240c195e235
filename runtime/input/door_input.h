// The door's input services above the key reading: a line typed into a
// field, one key out of a set, a menu of hot keys. Each waits in GetKey,
// so the session goes on (time charged, hot keys answered) while the
// caller thinks; none waits on anything else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/input/edit_keys.h"
#include "runtime/input/line_field.h"
#include "runtime/input/message_editor.h"

namespace moki {

class InputPoll;
class KeyFilters;
class LocalConsole;
class OutputChannel;
class Snapshots;
class TerminalCommands;
struct MenuItem;
struct MenuBox;
struct WindowSnapshot;

class DoorInput {
 public:
  DoorInput(InputPoll& input, KeyFilters& filters, OutputChannel& out, TerminalCommands& term,
            LocalConsole& screen, Snapshots& snapshots)
      : input_(input),
        filters_(filters),
        out_(out),
        term_(term),
        screen_(screen),
        snapshots_(snapshots) {}

  // The colours of a pop-up menu: the box and its items, the lit item.
  static constexpr uint8_t kMenuColour = 0x1f, kMenuLitColour = 0x70;
  // A pop-up menu in a box (placed with PlaceMenu) for an ANSI or AVATAR
  // caller, a numbered list to choose from by number for a plain one; the
  // item's index, or empty on Esc.
  std::optional<std::size_t> PopupMenu(std::string_view title, const std::vector<MenuItem>& items,
                                       const MenuBox& box);

  // The next editing key from either end.
  EditEvent NextEditKey(EditKeyDecoder& decoder);
  // A line typed into a field at the cursor (options checked with
  // CheckField). Colour 0 keeps the colour as it is; any other is the
  // field's attribute for an ANSI or AVATAR caller, put back afterwards.
  // Empty on Esc.
  std::optional<std::string> InputText(const FieldOptions& options, uint8_t colour);
  // A message typed from the start of a row (a new one is begun when the
  // cursor is not there); empty when the caller gave up.
  std::optional<std::vector<std::string>> EditMessage(const EditorOptions& options);
  // Waits for a key of `keys` (letters in either case) and answers it as
  // the set has it; extended keys and other keys are passed over.
  char GetAnswer(std::string_view keys);
  // Writes `text`, stopped by a key of `keys`, then waits for one.
  char HotKeyText(std::string_view text, std::string_view keys);

  // Text written to both ends as it stands: a grave accent doubled, so no
  // code starts in what the caller typed.
  void WriteShown(std::string_view text);

 private:
  void SetAttribute(uint8_t attr);
  void PutBackUnder(const WindowSnapshot& under);
  std::optional<std::size_t> NumberedList(std::string_view title,
                                          const std::vector<MenuItem>& items);
  InputPoll& input_;
  KeyFilters& filters_;
  OutputChannel& out_;
  TerminalCommands& term_;
  LocalConsole& screen_;
  Snapshots& snapshots_;
};

// The key as the set has it (a letter in either case), or 0.
char KeyInSet(std::string_view keys, char key);

// Both cases of every letter in a key set, for a look-up that ignores case.
std::string BothCases(std::string_view keys);

}  // namespace moki
