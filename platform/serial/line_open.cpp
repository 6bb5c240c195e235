// Chooses and opens the kind of line a setting names; see line_open.h.
#include "platform/serial/line_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/serial/socket_line.h"
#include "platform/serial/tty_line.h"

namespace moki {
namespace {

// Opens a device by path or takes over descriptors that are already open, and returns the line
// with its error and telnet choice. OpenLine picks the route from the setting's kind; descriptor
// and stdio settings go on to AdoptDescriptors, which asks Classify what each end really is and
// builds a socket, terminal or pipe line to match. A failure comes back as a null line with its
// reason.
enum class DescriptorKind { kClosed, kSocket, kTerminal, kPipe, kOther };

DescriptorKind Classify(int fd) {
  struct stat info {};
  // A descriptor that fstat cannot examine counts as closed too, so the kinds below rest on a
  // valid st_mode.
  if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &info) != 0) return DescriptorKind::kClosed;
  if (S_ISSOCK(info.st_mode)) return DescriptorKind::kSocket;
  if (isatty(fd)) return DescriptorKind::kTerminal;
  if (S_ISFIFO(info.st_mode)) return DescriptorKind::kPipe;
  return DescriptorKind::kOther;
}

OpenedLine Failed(LineError error) {
  return {nullptr, error, false};
}

// Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the process; hence
// the call before the line is handed out.
OpenedLine OpenPipes(int readFd, int writeFd, bool telnet) {
  auto line = std::make_unique<FdLine>(readFd, writeFd, false);
  if (!line->MakeNonBlocking()) return Failed(LineError::kSetupFailed);
  IgnoreBrokenPipes();
  return {std::move(line), LineError::kNone, telnet};
}

}  // namespace

OpenedLine AdoptDescriptors(int readFd, int writeFd, bool telnetOnSocket, bool forceTelnet) {
  DescriptorKind readKind = Classify(readFd);
  DescriptorKind writeKind = writeFd == readFd ? readKind : Classify(writeFd);
  if (readKind == DescriptorKind::kClosed || writeKind == DescriptorKind::kClosed) {
    return Failed(LineError::kBadDescriptor);
  }
  // Both ends must be sockets here. telnetOnSocket counts in this branch alone, while forceTelnet
  // applies to terminals and pipes as well.
  if (readKind == DescriptorKind::kSocket && writeKind == DescriptorKind::kSocket) {
    return {
        std::make_unique<SocketLine>(readFd, writeFd, false, SocketLine::Connection::kHandedOver),
        LineError::kNone, telnetOnSocket || forceTelnet, true};
  }
  if (readKind == DescriptorKind::kTerminal) {
    LineError error = LineError::kNone;
    auto line = TtyLine::Adopt(readFd, writeFd, error);
    if (!line) return Failed(error);
    return {std::move(line), LineError::kNone, forceTelnet};
  }
  // A socket gets this far only when the write end is of another kind, for example input from a
  // socket and output to a pipe.
  if (readKind == DescriptorKind::kPipe || readKind == DescriptorKind::kSocket) {
    OpenedLine opened = OpenPipes(readFd, writeFd, forceTelnet);
    opened.socket = readKind == DescriptorKind::kSocket;
    return opened;
  }
  return Failed(LineError::kNotATerminal);
}

OpenedLine OpenLine(const LineSetting& wanted) {
  switch (wanted.kind) {
    case LineSetting::Kind::kDevice: {
      LineError error = LineError::kNone;
      auto line = TtyLine::Open(wanted.path, error);
      if (!line) return Failed(error);
      return {std::move(line), LineError::kNone, false};
    }
    case LineSetting::Kind::kDescriptor:
      if (wanted.socketOnly) {
        const DescriptorKind kind = Classify(wanted.descriptor);
        if (kind == DescriptorKind::kClosed) return Failed(LineError::kBadDescriptor);
        if (kind != DescriptorKind::kSocket) return Failed(LineError::kNotASocket);
      }
      return AdoptDescriptors(wanted.descriptor, wanted.descriptor, wanted.telnet, false);
    case LineSetting::Kind::kStdio:
      return AdoptDescriptors(STDIN_FILENO, STDOUT_FILENO, false, wanted.telnet);
    case LineSetting::Kind::kListen:
    case LineSetting::Kind::kConnect:
      break;
  }
  // Listen and connect settings open nothing here and end as malformed, so they have to be dealt
  // with before this call.
  return Failed(LineError::kMalformedSetting);
}

}  // namespace moki
