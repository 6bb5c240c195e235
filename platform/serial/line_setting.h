// Which line a port is on, as the sysop writes it in MOKI_COMn (n = port + 1):
//   /dev/ttyS0, ./pty   a device path (a serial port or a pty)
//   fd:N, fd:N:raw      an inherited descriptor; a socket speaks telnet unless raw
//   stdio, stdio:telnet the caller on standard input and output
//   listen:HOST:PORT    wait for one telnet caller on that address
//   connect:HOST:PORT   connect to a socket the BBS listens on; telnet
//   connect:HOST:PORT:raw   unless raw
// Anything else is malformed, and the port then cannot be opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace moki {

struct LineSetting {
  enum class Kind { kDevice, kDescriptor, kStdio, kListen, kConnect };
  Kind kind = Kind::kDevice;
  std::string path;     // kDevice
  int descriptor = -1;  // kDescriptor
  // kDescriptor on a socket and kConnect (unless raw), kStdio with :telnet, kListen
  bool telnet = false;
  std::string host;      // kListen (empty: every local address), kConnect
  uint16_t tcpPort = 0;  // kListen, kConnect
  // kDescriptor handed over by the BBS as a socket: nothing else will do.
  bool socketOnly = false;

  bool operator==(const LineSetting&) const = default;
};

// The variable that names the line of a port: MOKI_COM1 for port 0.
std::string LineVariable(uint32_t port);

// The line of a port whose variable is unset: /dev/ttyS<port>.
std::string DefaultLineText(uint32_t port);

std::optional<LineSetting> ParseLineSetting(std::string_view text);

// The caller's line the sysop gives for a port: MOKI_LINE, which names it
// whatever port the drop file says, or else that port's MOKI_COMn. Every
// look for the sysop's line of the drop file's port goes through here.
inline constexpr char kLineVariable[] = "MOKI_LINE";
struct SysopLine {
  std::string variable;  // MOKI_LINE or MOKI_COMn
  std::string text;
};
std::optional<SysopLine> SysopLineFor(const Environment& env, uint32_t port);

}  // namespace moki
