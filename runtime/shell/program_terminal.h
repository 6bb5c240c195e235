// Whether a program the sysop starts with a hot key (Alt-J, a function-key
// macro's command) can have a terminal: when the key came from a monitor's
// watcher and the door has no console of its own, it cannot, and the sysop
// is told on the status line while the call goes on. Programs the door
// itself runs are not asked about.
#pragma once

#include <functional>

#include "platform/console.h"
#include "runtime/status/status_line.h"

namespace moki {

// True, with the reason shown, when the program must not be started.
bool ProgramRefused(const SysopConsole& console, StatusLine& status,
                    const std::function<void()>& mirrorConsole);

}  // namespace moki
