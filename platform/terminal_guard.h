// Puts a terminal back the way it was found when the program ends without
// running destructors: a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL) or exit(). The normal way back is the console's own release; this
// is the safety net under it, so a crash never leaves the sysop's terminal
// raw, colourless or without a cursor.
#pragma once

#include <termios.h>

#include <string_view>

namespace moki {

class TerminalGuard {
 public:
  // Watches Fd: Saved is its mode to put back, Reset the bytes that undo
  // what was sent to it (attributes, hidden cursor, alternate screen).
  TerminalGuard(int fd, const termios& saved, std::string_view reset);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // False when every slot was taken; the terminal is then not watched.
  bool Watching() const { return slot_ >= 0; }
  // Off while the terminal is handed to someone else in its normal mode.
  void Arm(bool armed);

 private:
  int slot_ = -1;
};

}  // namespace moki
