// A terminal line: a serial port or a pty, opened by path or handed over
// (stdio, fd:N). It runs in raw mode for the session with its speed,
// character format and flow control left as the sysop configured them, and
// gets its previous settings back when released.
//
// A port with modem control lines reports carrier as DCD and hangs up by
// dropping DTR. A pty has no modem lines (TIOCMGET answers ENOTTY): carrier
// is the other side being attached, and hanging up closes our side.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/serial/fd_line.h"

namespace moki {

// The raw form of found settings: no input or output processing, no echo,
// no canonical mode, no signal keys; c_cflag (speed, size, parity, RTS/CTS,
// CLOCAL) and software flow control (IXON, IXOFF) stay as found.
termios RawModeOf(const termios& found);

class TtyLine final : public FdLine {
 public:
  // Opens a device without making it the controlling terminal; takes an
  // advisory lock so two doors cannot share one port.
  static std::unique_ptr<TtyLine> Open(const std::string& path, LineError& error);
  // Takes over descriptors that are open on a terminal (readFd is the one
  // whose settings change).
  static std::unique_ptr<TtyLine> Adopt(int readFd, int writeFd, LineError& error);
  ~TtyLine() override;

  bool HasModemLines() const override { return modemLines_; }
  bool ModemCarrier() override;
  size_t QueuedOutput() override;
  void PurgeOutput() override;
  void SetBreak(bool on) override;
  bool LowerDtr() override;
  void RaiseDtr() override;

 private:
  TtyLine(int readFd, int writeFd, bool owned) : FdLine(readFd, writeFd, owned) {}
  LineError TakeOver();
  void RestoreSettings() override;
  bool SetModemLine(unsigned long request, int bits);

  termios saved_{};
  bool haveSaved_ = false;
  bool modemLines_ = false;
};

}  // namespace moki
