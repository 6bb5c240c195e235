// The sysop's shell hot key.
#include "runtime/shell/shell_hot_key.h"

#include "runtime/runtime.h"
#include "runtime/shell/program_terminal.h"

namespace moki {

void ShellHotKey(Runtime& rt) {
  if (ProgramRefused(rt.platform.console, rt.status, [&rt] { rt.MirrorConsole(); })) return;
  // The caller hears of it even when the door has muted them.
  const bool muted = rt.port.remoteMuted;
  rt.port.remoteMuted = false;
  rt.WriteOutput(rt.kit.shellEnterText);
  const WindowSnapshot screen = rt.snapshots.SaveWindow(1, 1, 80, 25);
  rt.status.ShowStatusPage(10);
  rt.localScreen.ClearWindow();
  const bool throughHook = rt.config.configRecord.U8(ConfigRecord::kShellUsesHook) != 0;
  rt.shell.RunExternal(throughHook ? "*C*M" : "*C");
  rt.snapshots.RestoreWindow(screen);
  rt.WriteOutput(rt.kit.shellLeaveText);
  rt.port.remoteMuted = muted;
}

}  // namespace moki
