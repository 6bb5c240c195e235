// dravik: the fader door. Builds the real platform (clock, sysop console,
// files, the caller's line) and runs the door on the runtime.
#include "door/fader.h"
#include "platform/posix_clock.h"
#include "platform/posix_signals.h"
#include "platform/stderr_notices.h"
#include "runtime/runtime.h"

int main() {
  using namespace moki;
  ProcessEnvironment env;
  PosixEndSignals signals(false);
  PosixClock clock;
  FileSystem files(env);
  NoConsole console;
  StderrNotices notices(false);
  AbsentFossilDriver fossil;
  Platform platform{clock, console, env, files, fossil, notices, signals};
  Runtime rt(platform);
  Fader fader(rt);
  return rt.Run([&] { fader.Main(); });
}
