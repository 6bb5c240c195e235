// The sysop's shell hot key.
#include "runtime/shell/shell_hot_key.h"

#include "runtime/shell/program_terminal.h"

namespace moki {

void ShellHotKey(const ShellHotKeyNeighbours& with) {
  if (ProgramRefused(with.console, with.status, with.mirrorConsole, with.groupStartsPrograms))
    return;
  // The caller hears of it even when the door has muted them.
  const bool muted = with.port.remoteMuted;
  with.port.remoteMuted = false;
  with.writeOutput(with.enterText);
  const WindowSnapshot screen = with.snapshots.SaveWindow(1, 1, 80, 25);
  with.status.ShowStatusPage(10);
  // The console's screen makes room for the shell; a watcher's shell runs
  // at its own terminal, and the door's screen stays for everyone else.
  if (with.console.ProgramAskedBy() == ProgramAsker::kConsole) with.localScreen.ClearWindow();
  const bool throughHook = with.config.U8(ConfigRecord::kShellUsesHook) != 0;
  with.shell.RunExternal(throughHook ? "*C*M" : "*C");
  with.snapshots.RestoreWindow(screen);
  with.writeOutput(with.leaveText);
  with.port.remoteMuted = muted;
}

}  // namespace moki
