// What a dry run of a call asks of the system without taking the caller:
// whether the line a port would use is there (its setting parsed, a device
// or descriptor looked at, nothing opened, no listen, no connection) and
// whether a file could be written. Behind an interface so the check runs on
// fakes in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/fossil_driver.h"

namespace moki {

struct LineProbe {
  std::string line;     // what the port would use ("MOKI_COM1=/dev/ttyS0")
  std::string problem;  // empty when it looks usable
  std::string fix;
  bool stdio = false;  // the caller would be on standard input and output
  // A socket handed over or a telnet line (see fossil_driver.h).
  bool socketOrTelnet = false;
};

struct ConsoleProbe {
  std::string console;  // the terminal the sysop's screen would be drawn on, or why none
  std::string problem;  // a console that is the caller's; empty otherwise
  std::string fix;
};

class CallProbe {
 public:
  virtual ~CallProbe() = default;
  // The line of a port; offered is the line the BBS's drop file gives for it.
  virtual LineProbe ProbeLine(uint16_t port, const std::optional<BbsLine>& offered) = 0;
  // The sysop's console, with the caller on standard input and output or not.
  virtual ConsoleProbe ProbeConsole(bool callerOnStdio) = 0;
  // Empty when the host file could be appended to (or created); else why not.
  virtual std::string WriteProblem(const std::string& hostPath) = 0;
};

class PosixCallProbe final : public CallProbe {
 public:
  explicit PosixCallProbe(const Environment& env) : env_(env) {}
  LineProbe ProbeLine(uint16_t port, const std::optional<BbsLine>& offered) override;
  ConsoleProbe ProbeConsole(bool callerOnStdio) override;
  std::string WriteProblem(const std::string& hostPath) override;

 private:
  const Environment& env_;
};

}  // namespace moki
