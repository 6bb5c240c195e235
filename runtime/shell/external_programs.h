// Running another program in the middle of a call: a command line with star
// codes, with the session handed over and taken back around it. The session
// record is written out for the program and read back after it, so what it
// changed (time left, security, the wants-chat flag) is the door's; the
// status line is off, the clock does not run and the caller's line is the
// program's while it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "runtime/input/input_poll.h"
#include "runtime/serial/fossil.h"
#include "runtime/services/bbs_setup.h"
#include "runtime/services/system_log.h"
#include "runtime/shell/command_line.h"
#include "runtime/status/session_clock.h"
#include "runtime/status/status_line.h"
#include "support/bbs_records.h"
#include "support/door_hooks.h"
#include "support/pstring.h"
#include "support/session_flags.h"

namespace moki {

// The parts a run hands over and takes back. Record and userOn are the
// session's records; the node number and COM port come from the drop
// files, the initial directory from the kit.
struct ExternalProgramParts {
  Environment& env;
  FileSystem& files;
  SysopConsole& console;
  ProcessRunner& processes;
  const SessionFlags& flags;
  const DoorHooks& hooks;
  FossilPort& port;
  SessionClock& sessionClock;
  StatusLine& status;
  InputPoll& input;
  SystemLog& log;
  ExitInfoRecord& record;
  UserOnRecord& userOn;
  const uint8_t& nodeNumber;
  const uint8_t& dorInfoComPort;
  const PString& initialDirectory;
};

// What a run does with the session's files, which sit above the shell, and
// with the sysop's screen.
struct ExternalProgramSession {
  std::function<void()> writeBackSession;
  std::function<void()> readExitInfo;
  std::function<void()> writeUserOn;
  std::function<void()> reopenPort;
  std::function<void()> mirrorConsole;
  SysopMessage consoleMessage;
};

class ExternalPrograms {
 public:
  ExternalPrograms(ExternalProgramParts parts, ExternalProgramSession session)
      : with_(parts), session_(std::move(session)) {}

  // Runs the command line and returns when the program has ended. A program
  // that cannot be started changes nothing for the door; the sysop is told.
  void RunExternal(const PString& commandLine);

 private:
  StarCodeFacts Facts() const;
  void ChangeDirectory(const std::string& path);
  void Spawn(const SplitCommand& command, bool keepPort);
  std::string ProgramPath(const PString& program) const;
  void TellSysop(const PString& program, const std::string& what);
  ExternalProgramParts with_;
  ExternalProgramSession session_;
};

}  // namespace moki
