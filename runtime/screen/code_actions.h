// The runtime's answers to the text codes: terminal commands on both
// screens, waits, the bell, hang-up, prompts, display files, commands and
// the fact tables.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "runtime/screen/code_facts.h"
#include "runtime/screen/code_translator.h"
#include "support/pstring.h"

namespace moki {

class FossilPort;
class LocalConsole;
class Snapshots;
class TerminalCommands;
struct ConfigRecord;
struct SessionFlags;

// The display in progress and the defaults for a code's own display, as
// the display files keep them at the moment.
struct CodeDisplayState {
  bool active = false;
  bool paging = false;
  PString stopKeysDefault;
  bool pagingDefault = true;
};

// What the codes ask of the parts above the screen: keys and waits,
// prompts, display files and commands.
struct CodeServices {
  std::function<void(const PString& keys)> waitForKeyIn;
  std::function<void(uint16_t milliseconds)> doorDelay;
  // Looks for a stop key, which stops what follows in the chunk.
  std::function<void()> watchChunk;
  std::function<PString(uint16_t number)> prompt;
  std::function<CodeDisplayState()> displayState;
  std::function<void(const PString& name, const PString& stopKeys, bool paging)> showDisplayFile;
  std::function<void(const PString& commandLine)> runExternal;
};

class RuntimeCodeActions final : public CodeActions {
 public:
  RuntimeCodeActions(const SessionFlags& flags, const ConfigRecord& config, LocalConsole& screen,
                     TerminalCommands& term, FossilPort& port, Snapshots& snapshots,
                     const CodeFacts& facts, CodeServices services)
      : flags_(flags),
        config_(config),
        screen_(screen),
        term_(term),
        port_(port),
        snapshots_(snapshots),
        facts_(facts),
        services_(std::move(services)) {}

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
  const SessionFlags& flags_;
  const ConfigRecord& config_;
  LocalConsole& screen_;
  TerminalCommands& term_;
  FossilPort& port_;
  Snapshots& snapshots_;
  const CodeFacts& facts_;
  CodeServices services_;
};

}  // namespace moki
