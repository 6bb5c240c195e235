// Chooses and opens the sysop console: the terminal MOKI_CONSOLE names,
// "none" for none, or by default the controlling terminal unless that is the
// caller's. A console that cannot be opened leaves the door running headless.
#pragma once

#include <memory>

#include "platform/console.h"
#include "platform/environment.h"

namespace moki {

std::unique_ptr<SysopConsole> OpenSysopConsole(const Environment& env, bool callerOnStdio);

}  // namespace moki
