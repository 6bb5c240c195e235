// dravik: the fader door. Builds the real platform (clock, sysop console,
// files, the caller's line) and runs the door on the runtime. The first
// argument is the drop file a BBS names; --help and --version only print.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "door/fader.h"
#include "platform/console_factory.h"
#include "platform/monitor/fanout_console.h"
#include "platform/posix_clock.h"
#include "platform/posix_signals.h"
#include "platform/process.h"
#include "platform/serial/line_driver.h"
#include "platform/stderr_notices.h"
#include "runtime/runtime.h"

namespace {

constexpr const char* kVersion = "dravik 1.0 (MOKI v3.00)\n";

constexpr const char* kHelp =
    "Usage: dravik [DROPFILE]\n"
    "       dravik --help | --version\n"
    "\n"
    "A fader door for a BBS: shows the lines of dravik.txt one at a time,\n"
    "fading in and out, to the caller and on the sysop's terminal.\n"
    "\n"
    "Start it in the node directory. It finds RemoteAccess 2.00 by Config.RA\n"
    "(here or in $RA); otherwise it reads DOOR32.SYS, DOOR.SYS or DORINFO1.DEF,\n"
    "from the path DROPFILE or from the node directory.\n"
    "\n"
    "dravik.cfg and dravik.txt are read beside the program, or from $DRAVIK_DIR.\n"
    "\n"
    "Environment: RA, DRAVIK_DIR, MOKI_COM1..MOKI_COMn (the caller's line:\n"
    "a device, fd:N[:raw], stdio[:telnet], listen:HOST:PORT), MOKI_CONSOLE\n"
    "(the sysop's terminal, or none), MOKI_DRIVE_X (host directory for X:).\n"
    "\n"
    "See dravik(1) and moki(7).\n";

// For tests alone: DRAVIK_TEST_DIE=0 to 4 fixes the die that decides the
// closing credit (2 shows it), so a run takes the same time every time.
std::optional<int> PinnedDie(const moki::Environment& env) {
  const std::optional<std::string> value = env.Get("DRAVIK_TEST_DIE");
  if (!value || value->size() != 1 || (*value)[0] < '0' || (*value)[0] > '4') return {};
  return (*value)[0] - '0';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace moki;
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(kVersion, stdout);
    return 0;
  }
  ProcessEnvironment env;
  // With the caller on standard input and output, that terminal is theirs:
  // no sysop console on it, no notices into it, and SIGHUP is a hang-up.
  const bool callerOnStdio = CallerOnStdio(env);
  PosixEndSignals signals(callerOnStdio);
  PosixClock clock;
  FileSystem files(env, &signals);
  StderrNotices notices(callerOnStdio);
  std::unique_ptr<SysopConsole> console =
      WithMonitor(OpenSysopConsole(env, callerOnStdio, &notices), env, clock, notices);
  notices.HoldWhileDrawnOn(console->TerminalHandle());
  std::unique_ptr<FossilDriver> line = MakeLineDriver(env, signals);
  PosixProcessRunner processes(signals);
  Platform platform{clock, *console, env, files, *line, notices, signals, processes};
  int exitCode = 0;
  {
    Runtime rt(platform);
    Fader fader(rt);
    if (argc > 1) fader.dropFile = argv[1];
    if (const std::optional<int> roll = PinnedDie(env)) fader.rollDie = [roll] { return *roll; };
    exitCode = rt.Run([&] { fader.Main(); });
  }
  // The console's screen goes with it; what the sysop was told comes after.
  console.reset();
  notices.WriteHeld();
  return exitCode;
}
