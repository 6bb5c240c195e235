// Running another program in the middle of a call: a command line with star
// codes, with the session handed over and taken back around it. The session
// record is written out for the program and read back after it, so what it
// changed (time left, security, the wants-chat flag) is the door's; the
// status line is off, the clock does not run and the caller's line is the
// program's while it runs.
#pragma once

#include "runtime/shell/command_line.h"
#include "support/pstring.h"

namespace moki {

class Runtime;

class ExternalPrograms {
 public:
  explicit ExternalPrograms(Runtime& rt) : rt_(rt) {}

  // Runs the command line and returns when the program has ended. A program
  // that cannot be started changes nothing for the door; the sysop is told.
  void RunExternal(const PString& commandLine);

 private:
  StarCodeFacts Facts() const;
  void ChangeDirectory(const std::string& path);
  void Spawn(const SplitCommand& command, bool keepPort);
  std::string ProgramPath(const PString& program) const;
  void TellSysop(const PString& program, const std::string& what);
  Runtime& rt_;
};

}  // namespace moki
