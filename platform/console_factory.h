// Chooses and opens the sysop console: the terminal MOKI_CONSOLE names,
// "none" for none, or by default the controlling terminal unless that is the
// caller's. A console that cannot be opened leaves the door running headless,
// and a MOKI_CONSOLE naming the caller's own terminal is refused; the sysop
// is told either through the notices.
#pragma once

#include <memory>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/notices.h"

namespace moki {

std::unique_ptr<SysopConsole> OpenSysopConsole(const Environment& env, bool callerOnStdio,
                                               NoticeSink* notices = nullptr);

}  // namespace moki
