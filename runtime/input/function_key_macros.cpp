// Function-key macros from Config.RA.
#include "runtime/input/function_key_macros.h"

#include "runtime/runtime.h"
#include "runtime/shell/program_terminal.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr std::size_t kMacroBytes = 61;
constexpr std::size_t kMacroWidth = 60;
constexpr uint16_t kMacroPrompt = 473;

}  // namespace

void RunFunctionKeyMacro(Runtime& rt, uint8_t number) {
  if (number < 1 || number > kFunctionKeyMacroCount) return;
  const ConfigRecord& config = rt.config.configRecord;
  const PString macro =
      config.Str(ConfigRecord::kFunctionKeyMacros + kMacroBytes * (number - 1), kMacroWidth);
  const PString text = StripBlanks(macro);
  if (text.empty() || text[0] == '?') return;
  if (text[0] == '#') {
    rt.display.ShowDisplayFile(text.substr(1), "sS", true);
    return;
  }
  if (ProgramRefused(rt)) return;
  rt.term.ClearScreen();
  rt.WriteOutput(rt.prompts.GetPrompt(kMacroPrompt) + "\r\n");
  rt.shell.RunExternal(text);
}

}  // namespace moki
