// The text codes carried out on the runtime.
#include "runtime/screen/code_actions.h"

#include "runtime/screen/local_console.h"
#include "runtime/screen/snapshots.h"
#include "runtime/screen/terminal_commands.h"
#include "runtime/serial/fossil.h"
#include "support/bbs_records.h"
#include "support/session_flags.h"

namespace moki {

bool RuntimeCodeActions::ColourCaller() const {
  return flags_.ansiCaller || flags_.avatarCaller;
}

void RuntimeCodeActions::SetAttribute(uint8_t attr) {
  screen_.currentAttr = attr;
  term_.SyncAttribute();
}

void RuntimeCodeActions::SetForeground(uint8_t colour) {
  term_.SetForeground(colour);
}

void RuntimeCodeActions::SetBackground(uint8_t colour) {
  term_.SetBackground(colour);
}

void RuntimeCodeActions::HighIntensity() {
  term_.HighIntensity();
}

void RuntimeCodeActions::LowIntensity() {
  term_.LowIntensity();
}

void RuntimeCodeActions::ClearToEol() {
  term_.ClearToEol();
}

void RuntimeCodeActions::ClearScreen() {
  term_.ClearScreen();
}

int RuntimeCodeActions::CursorColumn() const {
  return screen_.WhereX();
}

int RuntimeCodeActions::CursorRow() const {
  return screen_.WhereY();
}

void RuntimeCodeActions::MoveCursor(uint8_t column, uint8_t row) {
  term_.MoveCursor(column, row);
}

void RuntimeCodeActions::SendRepeated(char ch, uint8_t count) {
  term_.SendRepeated(ch, count);
}

void RuntimeCodeActions::WaitForEnter() {
  services_.waitForKeyIn("\r");
}

// The sysop is spared the bell: it rings at the caller's end only.
void RuntimeCodeActions::BeepCaller() {
  port_.SendChar('\a');
}

// A stop key typed during the wait stops what follows it in the chunk.
void RuntimeCodeActions::WaitOneSecond() {
  services_.doorDelay(1000);
  services_.watchChunk();
}

void RuntimeCodeActions::HangUp() {
  if (!flags_.localMode) port_.SetDtr(false);
}

bool RuntimeCodeActions::ControlXEnabled() const {
  return config_.ControlXEnabled();
}

// Inside a display the file is shown as part of it: no stop keys of its
// own, and the outer display's paging.
void RuntimeCodeActions::ShowDisplayFile(const PString& name) {
  const CodeDisplayState display = services_.displayState();
  if (display.active) {
    services_.showDisplayFile(name, "", display.paging);
  } else {
    services_.showDisplayFile(name, display.stopKeysDefault, display.pagingDefault);
  }
}

void RuntimeCodeActions::RunCommand(const PString& commandLine) {
  const WindowSnapshot screen = snapshots_.SaveWindow(1, 1, 80, 25);
  screen_.ClearWindow();
  services_.runExternal(commandLine);
  snapshots_.RestoreWindow(screen);
}

PString RuntimeCodeActions::Prompt(uint16_t number) {
  return services_.prompt(number);
}

PString RuntimeCodeActions::FactText(char kind, char ch) const {
  return kind == CodeTranslator::kFactF ? facts_.CallerFact(ch) : facts_.SystemFact(ch);
}

}  // namespace moki
