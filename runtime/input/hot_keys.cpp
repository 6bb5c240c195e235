// The default hot-key procedures and the default time and inactivity hooks.
#include "runtime/input/hot_keys.h"

#include "runtime/runtime.h"

namespace moki {

void SysopHotKeys::InstallDefaultHotKeys() {
  auto& slots = rt_.hooks.hotKeys;
  for (auto& slot : slots) slot = nullptr;
  slots[scan::kAltQ] = [this] { QuitHotKey(); };
  slots[scan::kAltH] = [this] { HangUpHotKey(); };
  // Alt-J and Alt-F1 to Alt-F10 are the external programs' and macros' own.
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
