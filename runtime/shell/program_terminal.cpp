// The refusal on the status line.
#include "runtime/shell/program_terminal.h"

namespace moki {

bool ProgramRefused(const SysopConsole& console, StatusLine& status,
                    const std::function<void()>& mirrorConsole, bool groupStartsPrograms) {
  std::string why = console.ProgramRefusal();
  if (why.empty() && !groupStartsPrograms && console.ProgramAskedBy() == ProgramAsker::kGroup)
    why = "Only the door's own user or root may start programs from a monitor.";
  if (why.empty()) return false;
  status.WritePromptRows(why, "");
  mirrorConsole();
  return true;
}

}  // namespace moki
