// A socket line: an inherited connection (fd:N, stdio on a socket) or the
// one accepted by a listen line. Carrier is the connection being open;
// lowering DTR shuts it down. Sending never raises SIGPIPE and never blocks,
// without touching the descriptor's own flags, which the BBS may share.
#pragma once

#include "platform/serial/fd_line.h"

namespace moki {

class SocketLine final : public FdLine {
 public:
  SocketLine(int readFd, int writeFd, bool owned) : FdLine(readFd, writeFd, owned) {}

  IoResult Read(std::span<uint8_t> into) override;
  IoResult Write(std::span<const uint8_t> data) override;
  size_t QueuedOutput() override;
  bool LowerDtr() override;

 private:
  int Unsent();
  bool PushHeldSegment();
};

}  // namespace moki
