// The sysop's hot keys: the default procedures put into the hot-key slots at
// start-up, and the default time and inactivity hooks of a session. The
// prompting keys (security, paging) ask on the status rows and read the local
// keyboard directly, so the caller sees nothing of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "runtime/input/function_key_macros.h"
#include "runtime/input/input_poll.h"
#include "runtime/screen/terminal_commands.h"
#include "runtime/serial/fossil.h"
#include "runtime/status/session_clock.h"
#include "runtime/status/status_line.h"
#include "support/bbs_records.h"
#include "support/door_hooks.h"
#include "support/session_flags.h"

namespace moki {

namespace scan {
inline constexpr uint8_t kAltQ = 16, kAltO = 24, kAltS = 31, kAltG = 34, kAltH = 35, kAltJ = 36,
                         kAltL = 38, kAltN = 49, kUp = 72, kDown = 80;
}

// The parts the keys act on. Record is the caller's; keyboard, signals and
// clock serve the prompting keys' own wait.
struct HotKeyParts {
  DoorHooks& hooks;
  SysopConsole& keyboard;
  const EndSignals& signals;
  Clock& clock;
  const SessionFlags& flags;
  FossilPort& port;
  ExitInfoRecord& record;
  StatusLine& status;
  InputPoll& input;
  TerminalCommands& term;
  SessionClock& sessionClock;
  FunctionKeyMacros& macros;
};

// What the keys use of the services and the shell, which sit above them,
// and of the runtime's output.
struct HotKeyServices {
  WriteText writeOutput;  // the door's standard output
  std::function<void()> mirrorConsole;
  PromptText prompt;
  ShowFile showDisplayFile;
  WriteText writeLog;
  std::function<void(uint8_t mode)> setPageStatus;
  std::function<void(uint16_t security)> loadLimits;
  std::function<void()> shellHotKey;  // Alt-J
};

class SysopHotKeys {
 public:
  SysopHotKeys(HotKeyParts parts, HotKeyServices services);

  // Empties every slot and fills the default assignments.
  void InstallDefaultHotKeys();
  // TimeHook and InactivityHook to their defaults; done at session start.
  void InstallSessionHooks();

  void QuitHotKey();
  void HangUpHotKey();
  void PagingHotKey();
  void SecurityHotKey();
  void LineNoiseHotKey();
  void LockOutHotKey();
  void SysopNextHotKey();
  void TimeUpHotKey();
  void TimeDownHotKey();
  void TimeWarning(uint16_t minutesLeft);
  bool InactivityWarning(uint16_t idleMinutes);

  // Draws a number from 0 to 254 for the line noise; a test may replace it.
  std::function<uint8_t()> randomByte;

 private:
  // One key from the sysop's keyboard, waited for without the poll: an
  // extended key comes back as NUL, its scan code swallowed.
  char ReadLocalKey();
  void WriteLine(std::string_view text);
  HotKeyParts parts_;
  HotKeyServices services_;
};

}  // namespace moki
