// Whether a program the sysop starts with a hot key (Alt-J, a function-key
// macro's command) may start: a watcher of the monitor that has gone since
// it pressed the key has no terminal to lend it; and a watcher the monitor
// directory's group let in starts none (it would run as the door's user)
// unless the settings allow the group. The refusal is shown on the status
// line, which every screen shows, while the call goes on. Programs the door
// itself runs are not asked about.
#pragma once

#include <functional>

#include "platform/console.h"
#include "runtime/status/status_line.h"

namespace moki {

// True, with the reason shown, when the program must not be started.
bool ProgramRefused(const SysopConsole& console, StatusLine& status,
                    const std::function<void()>& mirrorConsole, bool groupStartsPrograms);

}  // namespace moki
