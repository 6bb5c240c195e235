// Chooses and opens the sysop console: the terminal MOKI_CONSOLE names,
// "none" for none, or by default the controlling terminal unless that is the
// caller's. A console that cannot be opened leaves the door running headless,
// and a MOKI_CONSOLE naming the caller's own terminal is refused; the sysop
// is told either through the notices.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/notices.h"

namespace moki {

// The terminal the sysop's console would be drawn on (none: no device), as
// the sysop would name it, and whether it is the caller's own.
struct ConsoleChoice {
  std::optional<std::string> device;
  std::string named;
  bool callersOwn = false;
};
ConsoleChoice ChooseSysopConsole(const Environment& env, bool callerOnStdio);

std::unique_ptr<SysopConsole> OpenSysopConsole(const Environment& env, bool callerOnStdio,
                                               NoticeSink* notices = nullptr);

}  // namespace moki
