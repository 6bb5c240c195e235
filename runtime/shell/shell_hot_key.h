// Alt-J: a shell for the sysop on their own terminal in the middle of the
// call. The caller is told before and after; the sysop's screen comes back
// as it was, status line included.
#pragma once

#include <functional>
#include <string_view>

#include "platform/console.h"
#include "runtime/screen/local_console.h"
#include "runtime/screen/snapshots.h"
#include "runtime/serial/fossil.h"
#include "runtime/shell/external_programs.h"
#include "runtime/status/status_line.h"
#include "support/bbs_records.h"
#include "support/pstring.h"

namespace moki {

struct ShellHotKeyNeighbours {
  const SysopConsole& console;
  StatusLine& status;
  FossilPort& port;
  Snapshots& snapshots;
  LocalConsole& localScreen;
  const ConfigRecord& config;
  // The BBS's texts for the caller on the way out and back.
  const PString& enterText;
  const PString& leaveText;
  ExternalPrograms& shell;
  std::function<void(std::string_view)> writeOutput;
  std::function<void()> mirrorConsole;
  bool groupStartsPrograms = false;  // moki.ini's monitor_programs = group
};

void ShellHotKey(const ShellHotKeyNeighbours& with);

}  // namespace moki
