// A door's whole main: its command line, --help and --version, the real
// platform parts (clock, sysop console, files, the caller's line) and one
// run of its body on a runtime built on them.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/call_probe.h"
#include "platform/console_factory.h"
#include "platform/cp437.h"
#include "platform/monitor/fanout_console.h"
#include "platform/posix_clock.h"
#include "platform/posix_signals.h"
#include "platform/process.h"
#include "platform/serial/line_driver.h"
#include "platform/stderr_notices.h"
#include "platform/test_clock.h"
#include "runtime/api/door_access.h"
#include "runtime/api/door_command_line.h"
#include "runtime/runtime.h"
#include "runtime/session/call_check.h"
#include "runtime/session/kit_settings.h"
#include "support/exit_codes.h"
#include "support/text.h"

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
  const std::string text = "Usage: " + name + " [OPTION]... [DROPFILE | NODE]\n       " + name +
                           " --check [OPTION]... [DROPFILE | NODE]\n       " + name +
                           " --help | --version\n\n" + std::string(kDoorOptionsHelp) +
                           "\nA door for a BBS, on " + std::string(kRuntimeName) +
                           ". See moki(7).\n";
  std::fputs(text.c_str(), stdout);
}

// The drop file the settings name, for a door started without one (a BBS
// that passes only the node number).
std::string DropFileOrSetting(const Environment& env, FileSystem& files, std::string dropFile,
                              const SysopMessage& tellSysop) {
  if (!dropFile.empty()) return dropFile;
  const PString directory = files.CurrentDirectory();
  const PString program = DirectoryOf(files.ProgramPath());
  const std::optional<PString> named =
      DropFileFromSettings(files, env, directory, program, tellSysop);
  return named ? std::string(*named) : std::string();
}

// The drop file's directory is the node directory, wherever the BBS started
// the door: its settings, log and own files are found there, and programs
// run there. Answers the drop file's path, made whole first.
std::string EnterNodeDirectory(FileSystem& files, const std::string& dropFile) {
  const PString directory = DirectoryOf(dropFile);
  if (directory.empty()) return dropFile;
  const bool whole = IsPathSeparator(dropFile[0]) || (dropFile.size() >= 2 && dropFile[1] == ':');
  std::string path = whole ? dropFile : files.CurrentDirectory() + dropFile;
  // A directory that is not there leaves the door where it is; the drop
  // file is then told missing.
  files.ChangeDirectory(std::string(DirectoryOf(path)));
  return path;
}

// The platform parts a door runs on, built the way the running system has
// them, and the runtime over them.
int RunOnRealPlatform(Environment& env, std::string dropFile, const HandleBody& body) {
  PosixClock realClock;
  // The test kit's clock, when a test moves the door's time.
  const std::unique_ptr<TestClock> testClock = TestClock::FromEnvironment(env);
  Clock& clock = testClock ? static_cast<Clock&>(*testClock) : realClock;
  WaitReadiness& readiness =
      testClock ? static_cast<WaitReadiness&>(*testClock) : static_cast<WaitReadiness&>(realClock);
  // The drop file first: the settings may name it, and a Linux BBS's local
  // call in it decides whose terminal standard input and output are. What
  // finding it had to say waits for the notices.
  std::vector<std::string> early;
  {
    FileSystem lookFiles(env);
    dropFile = EnterNodeDirectory(lookFiles, DropFileOrSetting(env, lookFiles, std::move(dropFile),
                                                               [&early](std::string_view text) {
                                                                 early.emplace_back(text);
                                                               }));
  }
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
  for (const std::string& text : early) notices.Notice(text);
  // The sysop's own terminal, if any, and the monitor's watchers beside it;
  // what the monitor tells the sysop reaches the call's log once the
  // runtime stands.
  NoticeRelay monitorNotices(notices);
  std::unique_ptr<SysopConsole> console = WithMonitor(
      OpenSysopConsole(env, callerOnStdio, &notices), env, clock, readiness, monitorNotices);
  notices.HoldWhileDrawnOn(console->TerminalHandle());
  auto line = std::make_unique<LineDriver>(env, signals);
  notices.SilentOnLine([driver = line.get()] { return driver->LastLineHandle(); });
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
int CheckOnRealPlatform(const DoorFiles& doorFiles, Environment& env, std::string dropFile) {
  PosixClock clock;
  FileSystem files(env);
  dropFile = EnterNodeDirectory(
      files, DropFileOrSetting(env, files, std::move(dropFile), [](std::string_view text) {
        std::fputs(NoticeText(text).c_str(), stdout);
      }));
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
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const DoorCommandLine line = ParseDoorCommandLine(args, [](const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
  });
  switch (line.action) {
    case DoorCommandLine::Action::kBad: {
      const std::string name(info.name);
      const std::string text = name + ": " + line.error + "; see " + name + " --help\n";
      std::fputs(text.c_str(), stderr);
      return exit_code::kBadCommandLine;
    }
    case DoorCommandLine::Action::kHelp:
      PrintUsage(info);
      return 0;
    case DoorCommandLine::Action::kVersion:
      PrintVersion(info);
      return 0;
    case DoorCommandLine::Action::kCheck:
    case DoorCommandLine::Action::kRun:
      break;
  }
  // The command line's settings win over the process's environment.
  const ProcessEnvironment processEnv;
  OverlayEnvironment env(processEnv, line.settings);
  if (line.action == DoorCommandLine::Action::kCheck)
    return CheckOnRealPlatform(doorFiles, env, line.dropFile);
  return RunOnRealPlatform(env, line.dropFile, body);
}

}  // namespace moki
