// The sysop's console: a real terminal that mirrors the local screen and
// delivers the local keyboard as the PC key stream (a plain key as its
// character, an extended key as NUL then its scan code). Absent when there is
// no terminal; then nothing is drawn and no key arrives.
#pragma once

#include <cstdint>
#include <string>

#include "support/node_facts.h"
#include "support/video_memory.h"

namespace moki {

// Who asked for a program started now: the sysop at the door's own
// console, a watcher who is the door's own user or root, or a watcher the
// monitor directory's group let in.
enum class ProgramAsker : uint8_t { kConsole, kOwner, kGroup };

// Every method is pure: a console that wraps another (the monitor's) must
// pass each one on, or say why not, and cannot lose one by omission.
class SysopConsole {
 public:
  virtual ~SysopConsole() = default;
  virtual bool Present() const = 0;
  // Shows the cells and cursor of the screen that changed since last time.
  virtual void Mirror(const VideoMemory& screen) = 0;
  // Reads what the terminal sent without waiting; true when a key byte is queued.
  virtual bool KeyWaiting() = 0;
  // Next byte of the key stream; only call when KeyWaiting is true.
  virtual uint8_t ReadKey() = 0;
  // Descriptor to wait on for keys, -1 when none.
  virtual int WaitHandle() const = 0;
  // Descriptor a wait watches even while it takes no more keys: readable
  // when the console has work of its own that cannot wait for the door to
  // read keys again (the monitor's connections), -1 for none.
  virtual int ServiceHandle() const = 0;
  // What the descriptor cannot show: 0 when a key is ready without another
  // read (several came in one), the milliseconds until an Esc held back
  // for the rest of a sequence becomes a key, -1 when only the descriptor
  // can tell. A wait sleeps no longer than this.
  virtual int64_t KeyDueInMs() const = 0;
  // Hands the terminal back in its normal mode (program end, external program).
  virtual void Release() = 0;
  // Takes it back after Release.
  virtual void Resume() = 0;
  // Sounds the terminal's bell (a caller paging the sysop).
  virtual void Bell() = 0;
  // The terminal itself, for a program the sysop runs on it; -1 when none.
  virtual int TerminalHandle() const = 0;
  // The node's facts for whoever watches it, once the session knows them.
  virtual void Describe(const monitor::NodeFacts& facts) = 0;
  // Why a program cannot be given a terminal now; empty when it can.
  virtual std::string ProgramRefusal() const = 0;
  // After Release: the terminal a program the sysop runs gets (the console's
  // own, or a pty relayed to a watcher), -1 for none; a descriptor readable
  // while that relay has work, -1 for none, and the relay's turn.
  virtual int ProgramTerminal() const = 0;
  virtual int ProgramRelayHandle() const = 0;
  virtual void RelayProgram() = 0;
  // Whose key a program started now would answer.
  virtual ProgramAsker ProgramAskedBy() const = 0;
};

// The longest a wait for keys may sleep, at most LongestMs.
inline int KeyWaitMs(SysopConsole& console, int longestMs) {
  const int64_t due = console.KeyDueInMs();
  return due < 0 || due > longestMs ? longestMs : static_cast<int>(due);
}

// No console: runs headless.
class NoConsole final : public SysopConsole {
 public:
  bool Present() const override { return false; }
  void Mirror(const VideoMemory&) override {}
  bool KeyWaiting() override { return false; }
  uint8_t ReadKey() override { return 0; }
  int WaitHandle() const override { return -1; }
  int ServiceHandle() const override { return -1; }
  int64_t KeyDueInMs() const override { return -1; }
  void Release() override {}
  void Resume() override {}
  int TerminalHandle() const override { return -1; }
  void Describe(const monitor::NodeFacts&) override {}
  std::string ProgramRefusal() const override { return {}; }
  int ProgramTerminal() const override { return -1; }
  int ProgramRelayHandle() const override { return -1; }
  void RelayProgram() override {}
  void Bell() override {}
  ProgramAsker ProgramAskedBy() const override { return ProgramAsker::kConsole; }
};

}  // namespace moki
