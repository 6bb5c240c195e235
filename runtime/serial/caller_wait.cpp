// Showing the wait for a caller and taking the sysop's key that ends it.
#include "runtime/serial/caller_wait.h"

#include <string>

#include "runtime/runtime.h"

namespace moki {

void SysopCallerWait::Waiting(std::string_view what) {
  rt_.localScreen.WriteText("Waiting for " + std::string(what) + "; press a key to give up.\r\n");
  rt_.MirrorConsole();
}

int SysopCallerWait::KeyHandle() const {
  return rt_.platform.console.WaitHandle();
}

// Every key goes, so none is left for the shell after the door. A lone Esc
// the console still holds counts: nothing would wake the wait for it again.
bool SysopCallerWait::GiveUp() {
  SysopConsole& keyboard = rt_.platform.console;
  bool typed = keyboard.KeyDueInMs() >= 0;
  while (keyboard.KeyWaiting()) {
    keyboard.ReadKey();
    typed = true;
  }
  return typed;
}

}  // namespace moki
