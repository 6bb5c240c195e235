// Socket I/O for the caller's line; see socket_line.h.
#include "platform/serial/socket_line.h"

#include <linux/sockios.h>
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

// What the kernel has not yet had acknowledged, so a drain waits until the
// caller really has it.
size_t SocketLine::QueuedOutput() {
  if (Released()) return 0;
  int queued = 0;
  ++calls_;
  if (ioctl(writeFd_, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<size_t>(queued);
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
