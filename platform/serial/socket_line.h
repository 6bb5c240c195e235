// A socket line: an inherited connection (fd:N, stdio on a socket) or the
// one accepted by a listen line or made by a connect line. Carrier is the
// connection being open; lowering DTR shuts a connection of the door's own
// down and lets go of a handed-over one. Sending never raises SIGPIPE and never blocks,
// without touching the descriptor's own flags, which the BBS may share.
#pragma once

#include "platform/serial/fd_line.h"

namespace moki {

class SocketLine final : public FdLine {
 public:
  // Whose the connection is: the door's own (a listen or connect line's),
  // which a hang-up shuts down, or the BBS's, handed over.
  enum class Connection { kOwn, kHandedOver };
  SocketLine(int readFd, int writeFd, bool owned, Connection connection)
      : FdLine(readFd, writeFd, owned), connection_(connection) {}

  IoResult Read(std::span<uint8_t> into) override;
  IoResult Write(std::span<const uint8_t> data) override;
  size_t QueuedOutput() override;
  bool LowerDtr() override;

 private:
  Connection connection_;
  int Unsent();
  bool PushHeldSegment();
};

}  // namespace moki
