// The refusal on the status line.
#include "runtime/shell/program_terminal.h"

namespace moki {

bool ProgramRefused(const SysopConsole& console, StatusLine& status,
                    const std::function<void()>& mirrorConsole) {
  const std::string why = console.ProgramRefusal();
  if (why.empty()) return false;
  status.WritePromptRows(why, "");
  mirrorConsole();
  return true;
}

}  // namespace moki
