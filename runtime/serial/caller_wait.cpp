// Showing the wait for a caller and taking the sysop's key that ends it.
#include "runtime/serial/caller_wait.h"

#include <string>

#include "runtime/runtime.h"

namespace moki {

void SysopCallerWait::Waiting(std::string_view what) {
  rt_.console.WriteText("Waiting for " + std::string(what) + "; press a key to give up.\r\n");
  rt_.MirrorConsole();
}

int SysopCallerWait::KeyHandle() const {
  return rt_.platform.console.WaitHandle();
}

// Every key goes, so none is left for the shell after the door.
bool SysopCallerWait::GiveUp() {
  bool typed = false;
  while (rt_.platform.console.KeyWaiting()) {
    rt_.platform.console.ReadKey();
    typed = true;
  }
  return typed;
}

}  // namespace moki
