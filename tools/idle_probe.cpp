// idle-probe: a door that only waits, for measuring what waiting costs.
// Run in a node directory like the door itself:
//
//   idle-probe key        waits in GetKey; each caller key is echoed back,
//                         "q" ends the door
//   idle-probe delay MS   DoorDelay for MS milliseconds (one delay, or
//                         several of at most 65535), then ends
//
// The status line shows page 1 throughout. scripts/idle-bench drives it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/console_factory.h"
#include "platform/monitor/fanout_console.h"
#include "platform/posix_clock.h"
#include "platform/posix_signals.h"
#include "platform/process.h"
#include "platform/serial/line_driver.h"
#include "platform/stderr_notices.h"
#include "runtime/runtime.h"

namespace {

void Wait(moki::Runtime& rt, int argc, char** argv) {
  rt.kit.StartSession();
  rt.status.ShowStatusPage(11);
  if (argc > 2 && std::strcmp(argv[1], "delay") == 0) {
    // One delay holds at most 65535 ms; a longer wait is several.
    for (long rest = std::atol(argv[2]); rest > 0; rest -= UINT16_MAX)
      rt.input.DoorDelay(static_cast<uint16_t>(rest < UINT16_MAX ? rest : UINT16_MAX));
    return;
  }
  for (;;) {
    const char key = rt.input.GetKey();
    if (key == 'q') return;
    rt.WriteOutput(std::string_view(&key, 1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace moki;
  if (argc < 2 || (std::strcmp(argv[1], "key") != 0 && std::strcmp(argv[1], "delay") != 0)) {
    std::fprintf(stderr, "usage: idle-probe key | idle-probe delay MS\n");
    return 2;
  }
  ProcessEnvironment env;
  const bool callerOnStdio = CallerOnStdio(env);
  PosixEndSignals signals(callerOnStdio);
  PosixClock clock;
  FileSystem files(env);
  StderrNotices notices(callerOnStdio);
  std::unique_ptr<SysopConsole> console =
      WithMonitor(OpenSysopConsole(env, callerOnStdio), env, clock, clock, notices);
  std::unique_ptr<FossilDriver> line = MakeLineDriver(env, signals);
  PosixProcessRunner processes(signals);
  Platform platform{clock, *console, env, files, *line, notices, signals, processes};
  Runtime rt(platform);
  return rt.Run([&] { Wait(rt, argc, argv); });
}
