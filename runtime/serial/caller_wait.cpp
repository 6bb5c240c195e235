// Showing the wait for a caller and taking the sysop's key that ends it.
#include "runtime/serial/caller_wait.h"

#include <string>

namespace moki {

void SysopCallerWait::Waiting(std::string_view what) {
  show_("Waiting for " + std::string(what) + "; press a key to give up.\r\n");
}

int SysopCallerWait::KeyHandle() const {
  return keyboard_.WaitHandle();
}

// Every key goes, so none is left for the shell after the door. A lone Esc
// the console still holds counts: nothing would wake the wait for it again.
bool SysopCallerWait::GiveUp() {
  bool typed = keyboard_.KeyDueInMs() >= 0;
  while (keyboard_.KeyWaiting()) {
    keyboard_.ReadKey();
    typed = true;
  }
  return typed;
}

}  // namespace moki
