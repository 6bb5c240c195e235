// Picks the sysop's terminal from the environment and opens it.
#include "platform/console_factory.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/ncurses_console.h"

namespace moki {
namespace {

constexpr char kControllingTerminal[] = "/dev/tty";
// Used when TERM is unset: what nearly every terminal emulator understands.
constexpr char kFallbackTerminalType[] = "xterm";

// /dev/tty opens only when the process has a controlling terminal.
bool HasControllingTerminal() {
  const int fd = open(kControllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::optional<std::string> ChooseDevice(const Environment& env, bool callerOnStdio) {
  const std::optional<std::string> named = env.Get("MOKI_CONSOLE");
  if (named && *named == "none") return std::nullopt;
  if (named && !named->empty()) return *named;
  // With the caller on standard input and output, the controlling terminal
  // is the caller's.
  if (callerOnStdio || !HasControllingTerminal()) return std::nullopt;
  return kControllingTerminal;
}

}  // namespace

std::unique_ptr<SysopConsole> OpenSysopConsole(const Environment& env, bool callerOnStdio) {
  const std::optional<std::string> device = ChooseDevice(env, callerOnStdio);
  if (!device) return std::make_unique<NoConsole>();
  std::string type = env.Get("TERM").value_or("");
  if (type.empty()) type = kFallbackTerminalType;
  if (auto console = NcursesConsole::Open(*device, type)) return console;
  return std::make_unique<NoConsole>();
}

}  // namespace moki
