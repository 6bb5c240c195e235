// Function-key macros from Config.RA.
#include "runtime/input/function_key_macros.h"

#include "support/text.h"

namespace moki {
namespace {

constexpr std::size_t kMacroBytes = 61;
constexpr std::size_t kMacroWidth = 60;
constexpr uint16_t kMacroPrompt = 473;

}  // namespace

void FunctionKeyMacros::RunFunctionKeyMacro(uint8_t number) {
  if (number < 1 || number > kFunctionKeyMacroCount) return;
  // Macros lie 61 bytes apart, so number 1 starts at kFunctionKeyMacros itself and number 10 at
  // 549 bytes past it.
  const PString macro =
      config_.Str(ConfigRecord::kFunctionKeyMacros + kMacroBytes * (number - 1), kMacroWidth);
  const PString text = StripBlanks(macro);
  if (text.empty() || text[0] == '?') return;
  if (text[0] == '#') {
    showDisplayFile_(text.substr(1), "sS", true);
    return;
  }
  // Asked only for command lines, so display-file macros still run, and before the clearing, which
  // would wipe the reason shown.
  if (programs_.refused()) return;
  term_.ClearScreen();
  writeOutput_(prompt_(kMacroPrompt) + "\r\n");
  programs_.runExternal(text);
}

}  // namespace moki
