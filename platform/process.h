// Running another program to its end: the sysop's shell, a macro's command
// line, a text code's command. No shell stands between the door and the
// program; the arguments arrive as they were split.
//
// The child gets the sysop's terminal as its standard input, output and
// error (or /dev/null as its input when there is none), runs in a process
// group of its own that owns the terminal's keys while it runs, and
// inherits exactly the descriptors named here besides. An end request to
// the door (SIGTERM, SIGINT, SIGHUP) while it runs ends the child's whole
// group: SIGHUP first, SIGKILL a few seconds later. Whatever the program
// leaves behind (a shell's jobs, each in a group of its own, a daemon) is
// ended the same way when the program ends, however it ends.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/signals.h"

namespace moki {

struct ChildRequest {
  std::string program;                 // host path
  std::vector<std::string> arguments;  // after the program's own name
  // Variables set (or, with an empty value, removed) in the door's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  int terminal = -1;             // the sysop's terminal; -1 for none
  std::vector<int> descriptors;  // kept open in the child at the same numbers
  // While the child runs: whenever RelayHandle is readable, Relay is called
  // (a watcher's pty is served so).
  int relayHandle = -1;
  std::function<void()> relay;
};

struct ChildOutcome {
  enum class Kind { kExited, kSignalled, kNotStarted };
  Kind kind = Kind::kNotStarted;
  int code = 0;        // exit status, signal number, or errno when not started
  bool ended = false;  // the door ended it on an end request
  std::string reason;  // why it did not start, or how it ended, for the sysop
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts the program and waits for its end (in the current directory).
  virtual ChildOutcome Run(const ChildRequest& request) = 0;
};

class PosixProcessRunner final : public ProcessRunner {
 public:
  explicit PosixProcessRunner(const EndSignals& signals) : signals_(signals) {}
  ChildOutcome Run(const ChildRequest& request) override;

 private:
  const EndSignals& signals_;
};

}  // namespace moki
