// Socket I/O for the caller's line; see socket_line.h.
#include "platform/serial/socket_line.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

namespace moki {

IoResult SocketLine::Read(std::span<uint8_t> into) {
  if (Released()) return {IoOutcome::kHungUp, 0};
  ++calls_;
  long result = recv(readFd_, into.data(), into.size(), MSG_DONTWAIT);
  return ReadOutcome(result, errno);
}

IoResult SocketLine::Write(std::span<const uint8_t> data) {
  if (Released()) return {IoOutcome::kHungUp, 0};
  ++calls_;
  long result = send(writeFd_, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  return WriteOutcome(result, errno);
}

// What the kernel has not sent yet. Bytes sent and awaiting the caller's
// acknowledgement are on their way: waiting for those costs a delayed ACK
// (40 ms and more) at the end of every display. A socket that has no
// unsent count (a Unix socket) puts what is written straight into the
// peer's queue: nothing of it is left to send.
size_t SocketLine::QueuedOutput() {
  if (Released()) return 0;
  int queued = Unsent();
  // The last short segment may be held back until the caller acknowledges
  // the one before (Nagle's rule), which is the same delayed ACK again.
  if (queued > 0 && PushHeldSegment()) queued = Unsent();
  return static_cast<size_t>(queued);
}

int SocketLine::Unsent() {
  int queued = 0;
  ++calls_;
  if (ioctl(writeFd_, SIOCOUTQNSD, &queued) != 0 || queued < 0) return 0;
  return queued;
}

// Switching TCP_NODELAY on sends what Nagle's rule holds at once; it is
// switched off again straight after, so the socket, which the BBS may
// share, keeps its own setting. False on a socket that is not TCP or has
// nothing held that way.
bool SocketLine::PushHeldSegment() {
  int noDelay = 0;
  socklen_t size = sizeof noDelay;
  ++calls_;
  if (getsockopt(writeFd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size) != 0 || noDelay != 0)
    return false;
  const int on = 1, off = 0;
  calls_ += 2;
  setsockopt(writeFd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(writeFd_, IPPROTO_TCP, TCP_NODELAY, &off, sizeof off);
  return true;
}

// Only a connection of the door's own is shut down. One handed over (the
// BBS's socket, fd:N, stdio) is the BBS's: it takes the call back on it, so
// the door lets go of it and ends, as at any other end.
bool SocketLine::LowerDtr() {
  if (Released()) return true;
  if (connection_ == Connection::kHandedOver) {
    Release();
    return true;
  }
  ++calls_;
  shutdown(writeFd_, SHUT_RDWR);
  return true;
}

}  // namespace moki
