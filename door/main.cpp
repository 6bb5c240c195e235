// dravik: the fader door. Builds the real platform (clock, sysop console,
// files, the caller's line) and runs the door on the runtime.
#include "door/fader.h"
#include "platform/console_factory.h"
#include "platform/posix_clock.h"
#include "platform/posix_signals.h"
#include "platform/process.h"
#include "platform/serial/line_driver.h"
#include "platform/stderr_notices.h"
#include "runtime/runtime.h"

int main() {
  using namespace moki;
  ProcessEnvironment env;
  // With the caller on standard input and output, that terminal is theirs:
  // no sysop console on it, no notices into it, and SIGHUP is a hang-up.
  const bool callerOnStdio = CallerOnStdio(env);
  PosixEndSignals signals(callerOnStdio);
  PosixClock clock;
  FileSystem files(env, &signals);
  std::unique_ptr<SysopConsole> console = OpenSysopConsole(env, callerOnStdio);
  StderrNotices notices(callerOnStdio);
  std::unique_ptr<FossilDriver> line = MakeLineDriver(env, signals);
  PosixProcessRunner processes(signals);
  Platform platform{clock, *console, env, files, *line, notices, signals, processes};
  int exitCode = 0;
  {
    Runtime rt(platform);
    Fader fader(rt);
    exitCode = rt.Run([&] { fader.Main(); });
  }
  return exitCode;
}
