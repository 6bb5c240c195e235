// The sysop's function-key macros: Alt-F1 to Alt-F10 run the ten macros of
// the BBS's configuration. A macro is a display file ("#" and its name) for
// the caller, or a command line for another program; empty, or "?" first,
// it does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "runtime/screen/terminal_commands.h"
#include "support/bbs_records.h"
#include "support/pstring.h"

namespace moki {

namespace scan {
inline constexpr uint8_t kAltF1 = 104;  // to Alt-F10 at 113
}

inline constexpr uint8_t kFunctionKeyMacroCount = 10;

// The services and the shell sit above the keys; the wiring hands in what
// the keys use of them.
using PromptText = std::function<PString(uint16_t number)>;
using ShowFile = std::function<uint8_t(const PString& name, const PString& stopKeys, bool paging)>;
using WriteText = std::function<void(std::string_view text)>;

struct MacroPrograms {
  // True, with the reason shown, when no program may start from a hot key.
  std::function<bool()> refused;
  std::function<void(const PString& commandLine)> runExternal;
};

class FunctionKeyMacros {
 public:
  // Config holds the macros; writeOutput is the door's standard output.
  FunctionKeyMacros(const ConfigRecord& config, TerminalCommands& term, WriteText writeOutput,
                    PromptText prompt, ShowFile showDisplayFile, MacroPrograms programs)
      : config_(config),
        term_(term),
        writeOutput_(std::move(writeOutput)),
        prompt_(std::move(prompt)),
        showDisplayFile_(std::move(showDisplayFile)),
        programs_(std::move(programs)) {}

  // Runs macro Number, 1 to 10.
  void RunFunctionKeyMacro(uint8_t number);

 private:
  const ConfigRecord& config_;
  TerminalCommands& term_;
  WriteText writeOutput_;
  PromptText prompt_;
  ShowFile showDisplayFile_;
  MacroPrograms programs_;
};

}  // namespace moki
