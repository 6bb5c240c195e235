// A door's whole main: its --help and --version, the real platform parts
// (clock, sysop console, files, the caller's line) and one run of its body
// on a runtime built on them.
#include <cstdio>
#include <cstring>

#include "platform/call_probe.h"
#include "platform/console_factory.h"
#include "platform/cp437.h"
#include "platform/monitor/fanout_console.h"
#include "platform/posix_clock.h"
#include "platform/posix_signals.h"
#include "platform/process.h"
#include "platform/serial/line_driver.h"
#include "platform/stderr_notices.h"
#include "runtime/api/door_access.h"
#include "runtime/runtime.h"
#include "runtime/session/call_check.h"

namespace moki {
namespace {

void PrintVersion(const DoorInfo& info) {
  std::string text(info.name);
  text += " ";
  text += info.version;
  text += " (";
  text += kRuntimeName;
  text += ")\n";
  std::fputs(text.c_str(), stdout);
}

void PrintUsage(const DoorInfo& info) {
  if (!info.usage.empty()) {
    std::fwrite(info.usage.data(), 1, info.usage.size(), stdout);
    return;
  }
  const std::string name(info.name);
  const std::string text = "Usage: " + name + " [DROPFILE]\n       " + name +
                           " --check [DROPFILE]\n       " + name +
                           " --help | --version\n\nA door for a BBS, on " +
                           std::string(kRuntimeName) + ". See moki(7).\n";
  std::fputs(text.c_str(), stdout);
}

// The platform parts a door runs on, built the way the running system has
// them, and the runtime over them.
int RunOnRealPlatform(std::string dropFile, const HandleBody& body) {
  ProcessEnvironment env;
  PosixClock clock;
  // With the caller on standard input and output, that terminal is theirs:
  // no sysop console on it, no notices into it, and SIGHUP is a hang-up.
  // The sysop may say so, or the drop file of a Linux BBS's local call.
  bool callerOnStdio = CallerOnStdio(env);
  if (!callerOnStdio) {
    FileSystem lookFiles(env);
    callerOnStdio = CallerLineIsStdio({clock, env, lookFiles}, dropFile);
  }
  PosixEndSignals signals(callerOnStdio);
  FileSystem files(env, &signals);
  StderrNotices notices(callerOnStdio);
  // The sysop's own terminal, if any, and the monitor's watchers beside it;
  // what the monitor tells the sysop reaches the call's log once the
  // runtime stands.
  NoticeRelay monitorNotices(notices);
  std::unique_ptr<SysopConsole> console = WithMonitor(
      OpenSysopConsole(env, callerOnStdio, &notices), env, clock, clock, monitorNotices);
  notices.HoldWhileDrawnOn(console->TerminalHandle());
  std::unique_ptr<FossilDriver> line = MakeLineDriver(env, signals);
  PosixProcessRunner processes(signals);
  Platform platform{clock, *console, env, files, *line, notices, signals, processes};
  int exitCode = 0;
  {
    Runtime rt(platform);
    monitorNotices.PassTo(rt.notices);
    DoorHandle door = DoorAccess::On(rt, std::move(dropFile));
    exitCode = DoorAccess::Run(door, body);
    monitorNotices.PassTo(notices);
  }
  // The console's screen goes with it; what the sysop was told comes after.
  console.reset();
  notices.WriteHeld();
  return exitCode;
}

// The dry run: the door's own files as the door names them, the rest as
// the runtime would read it. Answers 0 when the call would go ahead.
int CheckOnRealPlatform(const DoorFiles& doorFiles, std::string_view dropFile) {
  ProcessEnvironment env;
  PosixClock clock;
  FileSystem files(env);
  PosixCallProbe probe(env);
  const CallCheck check =
      CheckCall({clock, env, files, probe}, dropFile, [&doorFiles](Runtime& rt) {
        std::vector<PString> paths;
        if (!doorFiles) return paths;
        DoorHandle door = DoorAccess::On(rt);
        for (const std::string& path : doorFiles(door)) paths.emplace_back(path);
        return paths;
      });
  std::fputs(Cp437ToUtf8(check.report, false).c_str(), stdout);
  return check.problems == 0 ? 0 : 1;
}

}  // namespace

int RunDoorWith(const DoorInfo& info, int argc, char** argv, const HandleBody& body,
                const DoorFiles& doorFiles) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    PrintUsage(info);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    PrintVersion(info);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    return CheckOnRealPlatform(doorFiles, argc > 2 ? argv[2] : "");
  }
  return RunOnRealPlatform(argc > 1 ? argv[1] : "", body);
}

}  // namespace moki
