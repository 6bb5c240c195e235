// Terminal lines: raw mode, modem lines, break and purge; see tty_line.h.
#include "platform/serial/tty_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace moki {
namespace {

// tcsetattr from a background process group would stop the door with
// SIGTTOU; with the signal blocked the change simply happens.
bool SetAttributes(int fd, const termios& settings) {
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  // The mask changes for this thread only, and the old one is put back whole, so a SIGTTOU that
  // was already blocked stays blocked.
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &settings);
  } while (result != 0 && errno == EINTR);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result == 0;
}

LineError OpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
      return LineError::kNoSuchDevice;
    case EBUSY:
      return LineError::kPortInUse;
    case EACCES:
    case EPERM:
      return LineError::kNoPermission;
    case EISDIR:
      return LineError::kNotATerminal;
    default:
      return LineError::kCannotOpen;
  }
}

}  // namespace

termios RawModeOf(const termios& found) {
  termios raw = found;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CREAD;
  // With at least one byte required, a non-blocking read of an idle line fails with EAGAIN. A
  // minimum of 0 could make it return 0, which looks like end of file.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

std::unique_ptr<TtyLine> TtyLine::Open(const std::string& path, LineError& error) {
  // Without O_NONBLOCK, opening a serial port that heeds its modem lines can wait until carrier
  // appears.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = OpenError(errno);
    return nullptr;
  }
  std::unique_ptr<TtyLine> line(new TtyLine(fd, fd, true));
  if (!isatty(fd)) {
    error = LineError::kNotATerminal;
    return nullptr;
  }
  // The lock comes before TakeOver, so a port another door holds is refused at once with its
  // settings untouched.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = LineError::kPortInUse;
    return nullptr;
  }
  error = line->TakeOver();
  if (error != LineError::kNone) return nullptr;
  return line;
}

std::unique_ptr<TtyLine> TtyLine::Adopt(int readFd, int writeFd, LineError& error) {
  std::unique_ptr<TtyLine> line(new TtyLine(readFd, writeFd, false));
  error = line->TakeOver();
  if (error != LineError::kNone) return nullptr;
  return line;
}

// The release has to happen here: once the base destructor runs, saved_ is gone and a virtual call
// no longer reaches this class's RestoreSettings.
TtyLine::~TtyLine() {
  Release();
}

LineError TtyLine::TakeOver() {
  if (!isatty(readFd_)) return LineError::kNotATerminal;
  if (tcgetattr(readFd_, &saved_) != 0) return LineError::kSetupFailed;
  // Set before the first change, so a setup that fails halfway can still be undone; until then
  // RestoreSettings does nothing.
  haveSaved_ = true;
  if (!MakeNonBlocking() || !SetAttributes(readFd_, RawModeOf(saved_))) {
    return LineError::kSetupFailed;
  }
  int bits = 0;
  modemLines_ = ioctl(readFd_, TIOCMGET, &bits) == 0;
  calls_ += 4;
  return LineError::kNone;
}

void TtyLine::RestoreSettings() {
  if (haveSaved_) SetAttributes(readFd_, saved_);
}

bool TtyLine::ModemCarrier() {
  if (!modemLines_ || Released()) return true;
  int bits = 0;
  ++calls_;
  // A port that had modem lines at TakeOver but no longer answers counts as carrier lost.
  if (ioctl(readFd_, TIOCMGET, &bits) != 0) return false;
  return (bits & TIOCM_CAR) != 0;
}

size_t TtyLine::QueuedOutput() {
  if (Released()) return 0;
  int queued = 0;
  ++calls_;
  // A failed query reads as an empty queue, so a caller waiting for zero is not held up by it.
  if (ioctl(writeFd_, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<size_t>(queued);
}

void TtyLine::PurgeOutput() {
  if (Released()) return;
  ++calls_;
  tcflush(writeFd_, TCOFLUSH);
}

// Start and stop, as the driver's break call has them; a pty ignores both.
void TtyLine::SetBreak(bool on) {
  if (Released()) return;
  ++calls_;
  ioctl(writeFd_, on ? TIOCSBRK : TIOCCBRK);
}

bool TtyLine::SetModemLine(unsigned long request, int bits) {
  ++calls_;
  // The request acts only on the lines named in bits: TIOCMBIC clears them, TIOCMBIS sets them,
  // and the others, such as RTS, stay as they are.
  return ioctl(readFd_, request, &bits) == 0;
}

// False means DTR was dropped and the line is still open, so RaiseDtr can bring it back. True
// means the line is released, either because it has no modem lines or because the request failed.
bool TtyLine::LowerDtr() {
  if (Released()) return true;
  if (modemLines_ && SetModemLine(TIOCMBIC, TIOCM_DTR)) return false;
  Release();
  return true;
}

void TtyLine::RaiseDtr() {
  if (modemLines_ && !Released()) SetModemLine(TIOCMBIS, TIOCM_DTR);
}

}  // namespace moki
