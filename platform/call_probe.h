// What a dry run of a call asks of the system without taking the caller:
// whether the line a port would use is there (its setting parsed, a device
// or descriptor looked at, nothing opened, no listen, no connection) and
// whether a file could be written. Behind an interface so the check runs on
// fakes in tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/environment.h"

namespace moki {

struct LineProbe {
  std::string line;     // what the port would use ("MOKI_COM1=/dev/ttyS0")
  std::string problem;  // empty when it looks usable
  std::string fix;
  // A socket handed over or a telnet line (see fossil_driver.h).
  bool socketOrTelnet = false;
};

class CallProbe {
 public:
  virtual ~CallProbe() = default;
  // The line of a port; offeredSocket is the BBS's socket for it, or -1.
  virtual LineProbe ProbeLine(uint16_t port, int offeredSocket) = 0;
  // Empty when the host file could be appended to (or created); else why not.
  virtual std::string WriteProblem(const std::string& hostPath) = 0;
};

class PosixCallProbe final : public CallProbe {
 public:
  explicit PosixCallProbe(const Environment& env) : env_(env) {}
  LineProbe ProbeLine(uint16_t port, int offeredSocket) override;
  std::string WriteProblem(const std::string& hostPath) override;

 private:
  const Environment& env_;
};

}  // namespace moki
