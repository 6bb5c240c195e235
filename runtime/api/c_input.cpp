// The C interface's input services: a field of line input, one key out of
// a set, hot-key menus from a text or a display file, and the look at the
// caller's terminal. Arguments are checked before a key is read; the work
// is the runtime's (runtime/input/door_input.h, runtime/serial/
// terminal_probe.h). An end met inside becomes MOKI_ENDED and is kept, as
// for every call.
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/api/c_door.h"
#include "runtime/api/c_guard.h"
#include "runtime/api/door_access.h"
#include "runtime/input/door_input.h"
#include "runtime/runtime.h"
#include "runtime/screen/popup_menu.h"
#include "support/program_end.h"

namespace {

using moki::DoorAccess;
using moki::ProgramEnd;

// A call that waits for keys: refused before the session and inside the
// CharSentHook, where a key could never come.
template <typename F>
moki_status Waits(moki_door* d, F&& call) {
  // An ended door answers MOKI_ENDED ahead of the wait check, so a call made after the end reports
  // the end even where waiting would be refused. The null test must come first, since the two
  // after it read through d.
  if (d == nullptr) return MOKI_BAD_ARGUMENT;
  if (DoorAccess::EndOf(d->door) != nullptr) return MOKI_ENDED;
  if (!DoorAccess::MayWaitForKeys(d->door)) return MOKI_REFUSED;
  return moki::c_api::Guarded(d, [&] {
    moki::Runtime& rt = DoorAccess::RuntimeOf(d->door);
    moki::DoorInput input(rt.input, rt.filters, rt.out, rt.term, rt.localScreen, rt.snapshots);
    return call(rt, input);
  });
}

// The caller fills size with the struct size it was built with. The two comparisons together
// demand equality, so a shorter struct is not read past its end and a longer one, whose extra
// fields would go unread, is turned away.
template <typename T>
bool SizeKnown(const T* s) {
  return s->size >= sizeof(T) && s->size <= sizeof(T);
}

// An empty set counts as missing: with no key to accept, a wait for an answer could not finish.
bool KeySetGiven(const char* keys) {
  return keys != nullptr && keys[0] != '\0';
}

}  // namespace

extern "C" {

// Turns the C options into a FieldOptions, then lets Waits run the field. The buffer must hold
// max_length plus a NUL: for max_length 30, a size of 30 answers MOKI_TOO_SMALL with *length 30,
// and 31 is enough. A null length is allowed.
moki_status moki_input_text(moki_door* d, const moki_input_options* options, char* buffer,
                            size_t size, size_t* length) {
  if (options == nullptr || buffer == nullptr) return MOKI_BAD_ARGUMENT;
  if (!SizeKnown(options)) return MOKI_BAD_SIZE;
  if (options->max_length == 0) return MOKI_BAD_ARGUMENT;
  // Checked before a key is read: what was typed is gone once taken.
  if (size < static_cast<size_t>(options->max_length) + 1) {
    if (length != nullptr) *length = options->max_length;
    return MOKI_TOO_SMALL;
  }
  moki::FieldOptions field;
  field.maxLength = options->max_length;
  field.width = options->width;
  // Tested before the cast, so a number beyond the last known choice does not become a FieldChars
  // value.
  if (options->chars > MOKI_INPUT_ALPHANUMERIC) return MOKI_BAD_ARGUMENT;
  field.chars = static_cast<moki::FieldChars>(options->chars);
  // A null pointer leaves the FieldOptions default in place; an empty string is passed on as
  // given.
  if (options->allowed != nullptr) field.allowedSet = options->allowed;
  field.upperCase = options->upper_case != 0;
  field.mask = options->mask;
  if (options->default_text != nullptr) field.defaultText = options->default_text;
  return Waits(d, [&](moki::Runtime& rt, moki::DoorInput& input) {
    // Whether the field fits depends on the column the cursor stands in now, so this check runs
    // inside the wait, just before the field is drawn, and not with the argument checks above.
    switch (moki::CheckField(field, rt.localScreen.WhereX())) {
      case moki::FieldProblem::kBadOption:
        return MOKI_BAD_ARGUMENT;
      case moki::FieldProblem::kNoRoom:
        return MOKI_NO_ROOM;
      case moki::FieldProblem::kNone:
        break;
    }
    const std::optional<std::string> text = input.InputText(field, options->colour);
    // Buffer and length are left untouched on a cancel, so the status is what tells a cancel from
    // an empty text, which answers MOKI_OK with length 0.
    if (!text) return MOKI_CANCELLED;
    if (length != nullptr) *length = text->size();
    std::memcpy(buffer, text->data(), text->size());
    buffer[text->size()] = '\0';
    return MOKI_OK;
  });
}

moki_status moki_get_answer(moki_door* d, const char* keys, char* key) {
  if (!KeySetGiven(keys) || key == nullptr) return MOKI_BAD_ARGUMENT;
  return Waits(d, [&](moki::Runtime&, moki::DoorInput& input) {
    *key = input.GetAnswer(keys);
    return MOKI_OK;
  });
}

moki_status moki_hot_key_menu(moki_door* d, const char* text, size_t textLength, const char* keys,
                              char* key) {
  // A null text is accepted with length 0, which makes an empty menu text; the key set is still
  // required.
  if ((text == nullptr && textLength > 0) || !KeySetGiven(keys) || key == nullptr)
    return MOKI_BAD_ARGUMENT;
  return Waits(d, [&](moki::Runtime&, moki::DoorInput& input) {
    *key = input.HotKeyText({text, textLength}, keys);
    return MOKI_OK;
  });
}

moki_status moki_hot_key_menu_file(moki_door* d, const char* name, const char* keys, char* key) {
  if (name == nullptr || !KeySetGiven(keys) || key == nullptr) return MOKI_BAD_ARGUMENT;
  return Waits(d, [&](moki::Runtime&, moki::DoorInput& input) {
    // Both cases of the keys are given as stop keys, so a caller who types the other case also
    // cuts the display short. The returned byte is either an outcome or the stopping key; values
    // up to kDisplayAnsweredNo are outcomes, and for those the code below waits for a key.
    const uint8_t shown = d->door.ShowDisplayFile(name, moki::BothCases(keys), true);
    if (shown == moki::DoorHandle::kDisplayNotFound) return MOKI_NOT_FOUND;
    // A key that stopped the display is the answer; else one is waited for.
    const char stop = static_cast<char>(shown);
    const char answer =
        shown > moki::DoorHandle::kDisplayAnsweredNo ? moki::KeyInSet(keys, stop) : '\0';
    *key = answer != '\0' ? answer : input.GetAnswer(keys);
    return MOKI_OK;
  });
}

// Works out the largest text the options allow and demands room for it before editing starts, so a
// finished message is not lost to a short buffer. The options are validated before that sum is
// made from them.
moki_status moki_edit_message(moki_door* d, const moki_edit_options* options, char* buffer,
                              size_t size, size_t* length) {
  if (options == nullptr || buffer == nullptr) return MOKI_BAD_ARGUMENT;
  if (!SizeKnown(options)) return MOKI_BAD_SIZE;
  moki::EditorOptions editor;
  editor.maxLines = options->max_lines;
  // A width of 0 asks for the default of 79 columns.
  editor.width = options->width != 0 ? options->width : 79;
  if (!moki::EditorOptionsValid(editor)) return MOKI_BAD_ARGUMENT;
  // Room for full lines, two bytes of CR LF for each, and the NUL. Ten lines of width 79 need 10 *
  // 81 + 1 = 811 bytes, and a smaller buffer gets *length 810.
  const size_t needed = static_cast<size_t>(editor.maxLines) * (editor.width + 2) + 1;
  if (size < needed) {
    if (length != nullptr) *length = needed - 1;
    return MOKI_TOO_SMALL;
  }
  return Waits(d, [&](moki::Runtime&, moki::DoorInput& input) {
    const std::optional<std::vector<std::string>> lines = input.EditMessage(editor);
    if (!lines) return MOKI_CANCELLED;
    std::string text;
    // Line ends go between lines and not after the last: "ab" and "c" become "ab\r\nc", five
    // bytes. No lines at all give an empty text.
    for (std::size_t i = 0; i < lines->size(); ++i) {
      if (i > 0) text += "\r\n";
      text += (*lines)[i];
    }
    if (length != nullptr) *length = text.size();
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return MOKI_OK;
  });
}

// Parses the items first, then places and runs the menu inside the wait. A count of 0 passes the
// checks here, even with null items, and is answered as MOKI_BAD_ARGUMENT when PlaceMenu reports
// kNoItems.
moki_status moki_popup_menu(moki_door* d, const moki_menu_options* options, size_t* chosen) {
  if (options == nullptr || chosen == nullptr) return MOKI_BAD_ARGUMENT;
  if (!SizeKnown(options)) return MOKI_BAD_SIZE;
  if (options->count > 0 && options->items == nullptr) return MOKI_BAD_ARGUMENT;
  std::vector<moki::MenuItem> items;
  for (size_t i = 0; i < options->count; ++i) {
    if (options->items[i] == nullptr) return MOKI_BAD_ARGUMENT;
    items.push_back(moki::ParseMenuItem(options->items[i]));
  }
  const std::string title = options->title != nullptr ? options->title : "";
  return Waits(d, [&](moki::Runtime& rt, moki::DoorInput& input) {
    moki::MenuBox box;
    // Placed at call time because the window's bottom row is read from the local screen as it
    // stands now. A menu without room is reported before PopupMenu is entered.
    switch (moki::PlaceMenu(title, items, options->column, options->row,
                            rt.localScreen.WindowBottom(), &box)) {
      case moki::MenuProblem::kNoItems:
        return MOKI_BAD_ARGUMENT;
      case moki::MenuProblem::kNoRoom:
        return MOKI_NO_ROOM;
      case moki::MenuProblem::kNone:
        break;
    }
    const std::optional<std::size_t> index = input.PopupMenu(title, items, box);
    if (!index) return MOKI_CANCELLED;
    *chosen = *index;
    return MOKI_OK;
  });
}

moki_status moki_detect_terminal(moki_door* d, moki_terminal* found) {
  if (found == nullptr) return MOKI_BAD_ARGUMENT;
  return Waits(d, [&](moki::Runtime& rt, moki::DoorInput&) {
    // A local session or one without a port has no remote terminal to ask, so the probe is skipped
    // and the answer comes from the flags as they already stand. Avatar is tested before ANSI
    // below, so it wins where both flags are set.
    if (!rt.flags.localMode && rt.port.ComPort() != moki::FossilPort::kNoPort) {
      moki::TerminalProbe::Apply(rt.terminalProbe.Detect(), rt.flags);
      // The caller's cursor went to the row's start; the local one follows.
      rt.localScreen.GotoXY(1, rt.localScreen.WhereY());
    }
    *found = rt.flags.avatarCaller ? MOKI_TERMINAL_AVATAR
             : rt.flags.ansiCaller ? MOKI_TERMINAL_ANSI
                                   : MOKI_TERMINAL_PLAIN;
    return MOKI_OK;
  });
}

}  // extern "C"
