// Whether a program the sysop starts with a hot key (Alt-J, a function-key
// macro's command) can have a terminal: when the key came from a monitor's
// watcher and the door has no console of its own, it cannot, and the sysop
// is told on the status line while the call goes on. Programs the door
// itself runs are not asked about.
#pragma once

namespace moki {

class Runtime;

// True, with the reason shown, when the program must not be started.
bool ProgramRefused(Runtime& rt);

}  // namespace moki
