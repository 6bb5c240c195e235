// The runtime's answers to the text codes: terminal commands on both
// screens, waits, the bell, hang-up, prompts, display files, commands and
// the fact tables.
#pragma once

#include "runtime/screen/code_facts.h"
#include "runtime/screen/code_translator.h"

namespace moki {

class Runtime;

class RuntimeCodeActions final : public CodeActions {
 public:
  RuntimeCodeActions(Runtime& rt, const CodeFacts& facts) : rt_(rt), facts_(facts) {}

  bool ColourCaller() const override;
  void SetAttribute(uint8_t attr) override;
  void SetForeground(uint8_t colour) override;
  void SetBackground(uint8_t colour) override;
  void HighIntensity() override;
  void LowIntensity() override;
  void ClearToEol() override;
  void ClearScreen() override;
  int CursorColumn() const override;
  int CursorRow() const override;
  void MoveCursor(uint8_t column, uint8_t row) override;
  void SendRepeated(char ch, uint8_t count) override;
  void WaitForEnter() override;
  void BeepCaller() override;
  void WaitOneSecond() override;
  void HangUp() override;
  bool ControlXEnabled() const override;
  void ShowDisplayFile(const PString& name) override;
  void RunCommand(const PString& commandLine) override;
  PString Prompt(uint16_t number) override;
  PString FactText(char kind, char ch) const override;

 private:
  Runtime& rt_;
  const CodeFacts& facts_;
};

}  // namespace moki
