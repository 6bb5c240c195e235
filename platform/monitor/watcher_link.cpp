// The watcher's socket: blocking sends of small frames, non-blocking reads.
#include "platform/monitor/watcher_link.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/monitor/node_socket.h"

namespace moki {

namespace {

// Runs the watcher's side of a session: one object holds the connection to a door, and another
// lends the terminal to a program the door runs. The link sends its hello while being constructed;
// after that Wait tells which side has something, Receive feeds the door's bytes through the
// decoder to a callback, and both kinds of keys leave through SendAll. The pass-through keeps the
// terminal raw for its own lifetime and puts the saved mode back at the end.
constexpr int kConnectWaitMs = 2000;

}  // namespace

WatcherLink::WatcherLink(const std::string& path, monitor::Role role) {
  fd_ = ConnectToNodeSocketWithin(path, kConnectWaitMs);
  if (fd_ < 0) {
    // ConnectToNodeSocketWithin puts errno back after closing its socket, so the connect's own
    // error can still be told apart here.
    stale_ = errno == ECONNREFUSED;
    busy_ = errno == EAGAIN;
    if (stale_) {
      error_ = "no door answers";
    } else if (busy_) {
      error_ = "no answer (the door took no connection within 2 s: busy)";
    } else {
      error_ = std::strerror(errno);
    }
    return;
  }
  std::string hello;
  monitor::AppendWatcherHello(hello, role);
  if (!SendAll(hello)) error_ = "the door went away";
}

WatcherLink::~WatcherLink() {
  if (fd_ >= 0) close(fd_);
}

WatcherLink::Woken WatcherLink::Wait(int other, int timeoutMs) const {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {other, POLLIN, 0}};
  Woken woken;
  if (poll(fds, other >= 0 ? 2 : 1, timeoutMs) <= 0) return woken;
  // Any event counts, not only POLLIN: a hangup or an error wakes the caller too, and Receive then
  // finds out that the door has gone.
  woken.door = fds[0].revents != 0;
  woken.other = other >= 0 && fds[1].revents != 0;
  return woken;
}

bool WatcherLink::Receive(const std::function<void(const monitor::DoorMessage&)>& each) {
  if (fd_ < 0) return false;
  uint8_t buffer[8192];
  for (;;) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // An emptied socket is the normal way out of the loop, and the link stays up.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) return false;
    if (!decoder_.Feed({buffer, static_cast<std::size_t>(n)}, each)) return false;
  }
}

bool WatcherLink::SendKeys(std::span<const uint8_t> keys) {
  std::string frames;
  monitor::AppendKeys(frames, keys);
  return SendAll(frames);
}

bool WatcherLink::SendProgramKeys(const std::string& bytes) {
  std::string frames;
  monitor::AppendProgramKeys(frames, bytes);
  return SendAll(frames);
}

// Frames are small; a door that does not read them for a second is taken
// as gone rather than waited for without end.
bool WatcherLink::SendAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd out{fd_, POLLOUT, 0};
    // The second is counted afresh for each stall, so a slow door that keeps making room still
    // gets the whole frame.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && poll(&out, 1, 1000) == 1) continue;
    return false;
  }
  return true;
}

}  // namespace moki

namespace moki {
namespace {

// Does nothing, but has to exist: SIGWINCH is ignored by default, and only a caught signal
// interrupts poll.
void OnResize(int) {}

}  // namespace

WatcherTerminal OpenWatcherTerminal() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return {STDIN_FILENO, STDOUT_FILENO, {}};
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return {fd, fd, {}};
  return {-1, -1,
          std::string("no terminal to draw on: standard input and output are not one, and "
                      "/dev/tty: ") +
              std::strerror(errno)};
}

struct ProgramPassThrough::Mode {
  termios saved{};
};

ProgramPassThrough::ProgramPassThrough(int in, int out) : mode_(std::make_unique<Mode>()) {
  in_ = fcntl(in, F_DUPFD_CLOEXEC, 0);
  out_ = fcntl(out, F_DUPFD_CLOEXEC, 0);
  if (out_ < 0 || tcgetattr(out_, &mode_->saved) != 0) return;
  saved_ = true;
  termios raw = mode_->saved;
  cfmakeraw(&raw);
  tcsetattr(out_, TCSADRAIN, &raw);
}

ProgramPassThrough::~ProgramPassThrough() {
  // Restored before out_ is closed, and only if tcgetattr had filled saved; otherwise an all-zero
  // mode would be set.
  if (saved_) tcsetattr(out_, TCSADRAIN, &mode_->saved);
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

std::string ProgramPassThrough::ReadKeys() {
  std::string keys;
  char buffer[4096];
  ssize_t n = -1;
  // With no key waiting the loop body never runs, so n stays -1 and this preset EAGAIN keeps lost_
  // false. A read of 0 bytes is a hangup and sets it.
  errno = EAGAIN;
  for (pollfd look{in_, POLLIN, 0}; in_ >= 0 && poll(&look, 1, 0) == 1;) {
    if ((n = read(in_, buffer, sizeof buffer)) <= 0) break;
    keys.append(buffer, static_cast<std::size_t>(n));
  }
  lost_ = in_ < 0 || n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
  return keys;
}

void ProgramPassThrough::Show(std::span<const uint8_t> bytes) {
  for (std::size_t at = 0; out_ >= 0 && at < bytes.size();) {
    const ssize_t n = write(out_, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

void WakeOnResize() {
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the poll returns
  sigaction(SIGWINCH, &action, nullptr);
}

}  // namespace moki
