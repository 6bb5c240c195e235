// The refusal on the status line.
#include "runtime/shell/program_terminal.h"

#include "runtime/runtime.h"

namespace moki {

bool ProgramRefused(Runtime& rt) {
  const std::string why = rt.platform.console.ProgramRefusal();
  if (why.empty()) return false;
  rt.status.WritePromptRows(why, "");
  rt.MirrorConsole();
  return true;
}

}  // namespace moki
