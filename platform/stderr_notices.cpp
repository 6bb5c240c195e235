// Writes notices to standard error. A closed reader must not kill the door
// with SIGPIPE before it has handed the call back, so the write runs with
// SIGPIPE held back and a SIGPIPE it caused is taken off again.
#include "platform/stderr_notices.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/cp437.h"

namespace moki {
namespace {

bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether two descriptors are one terminal. /dev/tty (5,0) stands for the
// controlling terminal, which a descriptor is when the system gives its
// session for it.
bool SameTerminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (!S_ISCHR(sa.st_mode) || !S_ISCHR(sb.st_mode) || !isatty(a) || !isatty(b)) return false;
  if (sa.st_rdev == sb.st_rdev) return true;
  const dev_t controlling = makedev(5, 0);
  if (sa.st_rdev == controlling) return tcgetsid(b) != -1;
  if (sb.st_rdev == controlling) return tcgetsid(a) != -1;
  return false;
}

bool IsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

bool SigpipePending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to tell the sysop: nothing more to do
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One write, with a SIGPIPE it raises swallowed rather than fatal.
void WriteWithoutSigpipe(int fd, std::string_view bytes) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  const bool wasPending = SigpipePending();
  WriteAll(fd, bytes);
  if (!wasPending && SigpipePending()) {
    const timespec zero{0, 0};
    sigtimedwait(&block, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

std::string NoticeText(std::string_view text) {
  std::string unix;
  unix.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    unix.push_back(text[i]);
  }
  return Cp437ToUtf8(unix, false);
}

StderrNotices::StderrNotices(bool callerOnStdio)
    : StderrNotices(callerOnStdio, STDERR_FILENO, {STDIN_FILENO, STDOUT_FILENO}) {}

StderrNotices::StderrNotices(bool callerOnStdio, int outFd, std::array<int, 2> callerFds)
    : outFd_(outFd),
      // A descriptor closed now may later be reused by a file the door opens;
      // notices must never land in it.
      silent_(!IsOpen(outFd) ||
              (callerOnStdio && (SameFile(outFd, callerFds[0]) || SameFile(outFd, callerFds[1])))),
      besideStdio_(!silent_ && (SameFile(outFd, callerFds[0]) || SameFile(outFd, callerFds[1]))) {}

void StderrNotices::SilentOnLine(std::function<int()> lineHandle) {
  lineHandle_ = std::move(lineHandle);
}

bool StderrNotices::OnCallersLine() {
  if (!silent_ && lineHandle_) {
    const int line = lineHandle_();
    silent_ = line >= 0 && SameFile(outFd_, line);
  }
  return silent_;
}

// Standard error is the file of standard input or output, and no line is
// open yet: that may still turn out to be the caller's.
bool StderrNotices::AwaitingLine() const {
  return besideStdio_ && lineHandle_ && lineHandle_() < 0;
}

void StderrNotices::Notice(std::string_view text) {
  if (OnCallersLine() || text.empty()) return;
  if (holding_ || AwaitingLine()) {
    held_ += NoticeText(text);
    return;
  }
  if (!held_.empty()) WriteWithoutSigpipe(outFd_, held_);
  held_.clear();
  WriteWithoutSigpipe(outFd_, NoticeText(text));
}

void StderrNotices::HoldWhileDrawnOn(int terminalFd) {
  holding_ = !silent_ && terminalFd >= 0 && SameTerminal(outFd_, terminalFd);
}

void StderrNotices::WriteHeld() {
  holding_ = false;
  if (!held_.empty() && !OnCallersLine()) WriteWithoutSigpipe(outFd_, held_);
  held_.clear();
}

}  // namespace moki
