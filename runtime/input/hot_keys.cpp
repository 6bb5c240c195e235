// The default hot-key procedures and the default time and inactivity hooks.
#include "runtime/input/hot_keys.h"

#include "runtime/input/function_key_macros.h"
#include "runtime/runtime.h"
#include "runtime/shell/shell_hot_key.h"

namespace moki {

void SysopHotKeys::InstallDefaultHotKeys() {
  auto& slots = rt_.hooks.hotKeys;
  for (auto& slot : slots) slot = nullptr;
  slots[scan::kAltQ] = [this] { QuitHotKey(); };
  slots[scan::kAltH] = [this] { HangUpHotKey(); };
  slots[scan::kAltJ] = [this] { ShellHotKey(rt_); };
  for (uint8_t n = 1; n <= kFunctionKeyMacroCount; ++n)
    slots[scan::kAltF1 + n - 1] = [this, n] { RunFunctionKeyMacro(rt_, n); };
}

void SysopHotKeys::InstallSessionHooks() {}

void SysopHotKeys::QuitHotKey() {
  Halt(0);
}

void SysopHotKeys::HangUpHotKey() {
  if (rt_.flags.localMode) Halt(0);
  rt_.port.SetDtr(false);  // the carrier watch then ends the call
}

}  // namespace moki
