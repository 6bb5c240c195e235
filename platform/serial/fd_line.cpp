// Plain descriptor I/O for the caller's line; see fd_line.h.
#include "platform/serial/fd_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace moki {

// Reads, writes and polls the caller's line through two descriptors, which may be one and the
// same. MakeNonBlocking saves the flags of both, and Release puts them back and closes the
// descriptors if they are owned. From then on Read, Write and Poll answer with a hang-up and leave
// the descriptors alone, as their numbers may belong to something else by then.
IoResult ReadOutcome(long result, int error) {
  if (result > 0) return {IoOutcome::kDone, static_cast<size_t>(result)};
  if (result == 0) return {IoOutcome::kHungUp, 0};  // end of file: the other side is gone
  if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return {};
  return {IoOutcome::kHungUp, 0};
}

IoResult WriteOutcome(long result, int error) {
  if (result > 0) return {IoOutcome::kDone, static_cast<size_t>(result)};
  // Unlike a read of zero, a write of zero is no hang-up.
  if (result == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return {};
  return {IoOutcome::kHungUp, 0};
}

void IgnoreBrokenPipes() {
  struct sigaction current {};
  // A handler set elsewhere stays. With SIGPIPE ignored, writing to a closed pipe or socket fails
  // with EPIPE, which WriteOutcome turns into a hang-up.
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
}

FdLine::FdLine(int readFd, int writeFd, bool owned)
    : readFd_(readFd), writeFd_(writeFd), owned_(owned) {}

FdLine::~FdLine() {
  FdLine::Release();
}

bool FdLine::MakeNonBlocking() {
  savedReadFlags_ = fcntl(readFd_, F_GETFL);
  savedWriteFlags_ = fcntl(writeFd_, F_GETFL);
  calls_ += 2;
  if (savedReadFlags_ < 0 || savedWriteFlags_ < 0) return false;
  // Both flags are read before either is changed: 0 and 1 often share one
  // open file, and the second read would see our own change.
  calls_ += 2;
  return fcntl(readFd_, F_SETFL, savedReadFlags_ | O_NONBLOCK) == 0 &&
         fcntl(writeFd_, F_SETFL, savedWriteFlags_ | O_NONBLOCK) == 0;
}

IoResult FdLine::Read(std::span<uint8_t> into) {
  if (released_) return {IoOutcome::kHungUp, 0};
  ++calls_;
  long result = read(readFd_, into.data(), into.size());
  return ReadOutcome(result, errno);
}

IoResult FdLine::Write(std::span<const uint8_t> data) {
  if (released_) return {IoOutcome::kHungUp, 0};
  ++calls_;
  long result = write(writeFd_, data.data(), data.size());
  return WriteOutcome(result, errno);
}

Readiness FdLine::Poll(bool wantRead, bool wantWrite, int timeoutMs) {
  if (released_) return {false, false, true};
  pollfd fds[2] = {};
  nfds_t count = 1;
  fds[0].fd = readFd_;
  // POLLRDHUP is asked for even when no read is wanted, so a wait to write also notices the other
  // side closing.
  fds[0].events = static_cast<short>((wantRead ? POLLIN : 0) | POLLRDHUP);
  if (writeFd_ == readFd_) {
    if (wantWrite) fds[0].events |= POLLOUT;
  } else {
    fds[1].fd = writeFd_;
    fds[1].events = wantWrite ? POLLOUT : 0;
    count = 2;
  }
  ++calls_;
  Readiness ready;
  if (poll(fds, count, timeoutMs) <= 0) return ready;  // timeout, or EINTR: look again later
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  // This can be set together with readable, when last bytes still wait.
  ready.hungUp =
      (fds[0].revents & (kGone | POLLRDHUP)) != 0 || (count == 2 && (fds[1].revents & kGone) != 0);
  ready.readable = (fds[0].revents & POLLIN) != 0;
  ready.writable = ((count == 2 ? fds[1].revents : fds[0].revents) & POLLOUT) != 0;
  return ready;
}

bool FdLine::LowerDtr() {
  Release();
  return true;
}

void FdLine::Release() {
  if (released_) return;
  // Set first, so the destructor's call after LowerDtr does nothing and cannot close a number that
  // has been reused.
  released_ = true;
  RestoreSettings();
  // Flags go back before the close, and also when not owned, since others sharing the open file
  // see them.
  if (savedReadFlags_ >= 0) fcntl(readFd_, F_SETFL, savedReadFlags_);
  if (savedWriteFlags_ >= 0) fcntl(writeFd_, F_SETFL, savedWriteFlags_);
  if (!owned_) return;
  close(readFd_);
  if (writeFd_ != readFd_) close(writeFd_);
}

}  // namespace moki
