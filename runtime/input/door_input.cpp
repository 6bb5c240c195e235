// The door's input services; see door_input.h.
#include "runtime/input/door_input.h"

#include <exception>

#include "runtime/input/input_poll.h"
#include "runtime/input/key_filters.h"
#include "runtime/screen/local_console.h"
#include "runtime/screen/output_channel.h"
#include "runtime/screen/terminal_commands.h"
#include "support/text.h"

namespace moki {
namespace {

char LowCase(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
}

}  // namespace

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
    const EditEvent event = decoder.Feed(key, input_.PollInput());
    if (event.key != EditKey::kNone) return event;
  }
}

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
  screen_.currentAttr = attr;
  term_.SyncAttribute();
}

std::optional<std::string> DoorInput::InputText(const FieldOptions& options, uint8_t colour) {
  const uint8_t before = screen_.currentAttr;
  const bool coloured = colour != 0 && term_.EmulationMode() != Emulation::kPlain;
  // The colour comes back however the field is left, the end too.
  struct Back {
    DoorInput& in;
    bool coloured;
    uint8_t attr;
    ~Back() {
      if (coloured && std::uncaught_exceptions() == 0) in.SetAttribute(attr);
    }
  } back{*this, coloured, before};
  if (coloured) SetAttribute(colour);
  LineField field(options, [this](std::string_view bytes) { WriteShown(bytes); });
  field.Start();
  EditKeyDecoder decoder;
  for (;;) {
    switch (field.Key(NextEditKey(decoder))) {
      case LineField::Outcome::kEditing:
        break;
      case LineField::Outcome::kEntered:
        return field.Text();
      case LineField::Outcome::kCancelled:
        return std::nullopt;
    }
  }
}

std::optional<std::vector<std::string>> DoorInput::EditMessage(const EditorOptions& options) {
  if (screen_.WhereX() != 1) out_.Write("\r\n");
  MessageEditor editor(
      options, [this](std::string_view bytes) { WriteShown(bytes); },
      [this](int column) {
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

char DoorInput::GetAnswer(std::string_view keys) {
  for (;;) {
    const char key = input_.GetKey();
    if (key == '\0') {
      input_.GetKey();  // an extended key, read whole
      continue;
    }
    if (const char answer = KeyInSet(keys, key)) return answer;
  }
}

char DoorInput::HotKeyText(std::string_view text, std::string_view keys) {
  filters_.SetStopKeys(PString(BothCases(keys)));
  out_.Write(text);
  if (filters_.StopKeyHit()) {
    const char key = filters_.WaitStopKey();
    if (const char answer = KeyInSet(keys, key)) return answer;
  }
  filters_.SetStopKeys("");
  return GetAnswer(keys);
}

}  // namespace moki
