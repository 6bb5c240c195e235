// Opens the line a setting names: a device path, an inherited descriptor or the
// standard input and output. (A listen or connect line is the driver's,
// because its connection outlives one open; see line_driver.h.)
#pragma once

#include <memory>

#include "platform/serial/line.h"
#include "platform/serial/line_setting.h"

namespace moki {

struct OpenedLine {
  std::unique_ptr<Line> line;  // null when it could not be opened
  LineError error = LineError::kNone;
  bool telnet = false;  // the line speaks telnet
  bool socket = false;  // the line is a socket
};

OpenedLine OpenLine(const LineSetting& wanted);

// Takes over open descriptors of a socket, a terminal or a pipe; a socket
// speaks telnet when telnetOnSocket, anything else when forceTelnet.
OpenedLine AdoptDescriptors(int readFd, int writeFd, bool telnetOnSocket, bool forceTelnet);

}  // namespace moki
