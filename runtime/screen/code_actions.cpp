// The text codes carried out on the runtime.
#include "runtime/screen/code_actions.h"

#include "runtime/runtime.h"

namespace moki {

bool RuntimeCodeActions::ColourCaller() const {
  return rt_.flags.ansiCaller || rt_.flags.avatarCaller;
}

void RuntimeCodeActions::SetAttribute(uint8_t attr) {
  rt_.localScreen.currentAttr = attr;
  rt_.term.SyncAttribute();
}

void RuntimeCodeActions::SetForeground(uint8_t colour) {
  rt_.term.SetForeground(colour);
}

void RuntimeCodeActions::SetBackground(uint8_t colour) {
  rt_.term.SetBackground(colour);
}

void RuntimeCodeActions::HighIntensity() {
  rt_.term.HighIntensity();
}

void RuntimeCodeActions::LowIntensity() {
  rt_.term.LowIntensity();
}

void RuntimeCodeActions::ClearToEol() {
  rt_.term.ClearToEol();
}

void RuntimeCodeActions::ClearScreen() {
  rt_.term.ClearScreen();
}

int RuntimeCodeActions::CursorColumn() const {
  return rt_.localScreen.WhereX();
}

int RuntimeCodeActions::CursorRow() const {
  return rt_.localScreen.WhereY();
}

void RuntimeCodeActions::MoveCursor(uint8_t column, uint8_t row) {
  rt_.term.MoveCursor(column, row);
}

void RuntimeCodeActions::SendRepeated(char ch, uint8_t count) {
  rt_.term.SendRepeated(ch, count);
}

void RuntimeCodeActions::WaitForEnter() {
  rt_.filters.WaitForKeyIn("\r");
}

// The sysop is spared the bell: it rings at the caller's end only.
void RuntimeCodeActions::BeepCaller() {
  rt_.port.SendChar('\a');
}

// A stop key typed during the wait stops what follows it in the chunk.
void RuntimeCodeActions::WaitOneSecond() {
  rt_.input.DoorDelay(1000);
  rt_.filters.WatchChunk();
}

void RuntimeCodeActions::HangUp() {
  if (!rt_.flags.localMode) rt_.port.SetDtr(false);
}

bool RuntimeCodeActions::ControlXEnabled() const {
  return rt_.config.configRecord.ControlXEnabled();
}

// Inside a display the file is shown as part of it: no stop keys of its
// own, and the outer display's paging.
void RuntimeCodeActions::ShowDisplayFile(const PString& name) {
  DisplayFiles& display = rt_.display;
  if (display.displayActive) {
    display.ShowDisplayFile(name, "", display.displayPaging);
  } else {
    display.ShowDisplayFile(name, display.displayStopKeysDefault, display.displayPagingDefault);
  }
}

void RuntimeCodeActions::RunCommand(const PString& commandLine) {
  const WindowSnapshot screen = rt_.snapshots.SaveWindow(1, 1, 80, 25);
  rt_.localScreen.ClearWindow();
  rt_.shell.RunExternal(commandLine);
  rt_.snapshots.RestoreWindow(screen);
}

PString RuntimeCodeActions::Prompt(uint16_t number) {
  return rt_.prompts.GetPrompt(number);
}

PString RuntimeCodeActions::FactText(char kind, char ch) const {
  return kind == CodeTranslator::kFactF ? facts_.CallerFact(ch) : facts_.SystemFact(ch);
}

}  // namespace moki
