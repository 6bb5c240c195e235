// Picks the sysop's terminal from the environment and opens it.
#include "platform/console_factory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/ncurses_console.h"
#include "platform/serial/line_setting.h"

namespace moki {
namespace {

constexpr char kControllingTerminal[] = "/dev/tty";
// Used when TERM is unset: what nearly every terminal emulator understands.
constexpr char kFallbackTerminalType[] = "xterm";
constexpr uint32_t kLinePorts = 8;  // MOKI_COM1 .. MOKI_COM8
constexpr char kHeadless[] = "; the door runs without a local screen\r\n";

// /dev/tty opens only when the process has a controlling terminal.
bool HasControllingTerminal() {
  const int fd = open(kControllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The terminal device behind a path or descriptor, 0 when it is none.
dev_t TerminalDevice(const struct stat& st) {
  return S_ISCHR(st.st_mode) ? st.st_rdev : 0;
}
dev_t TerminalAt(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? TerminalDevice(st) : 0;
}
dev_t TerminalOn(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? TerminalDevice(st) : 0;
}

// Whether the device is the terminal a caller is on: standard input or
// output when the caller is there, or the device a MOKI_COMn names.
bool IsCallersTerminal(const Environment& env, const std::string& device, bool callerOnStdio) {
  const dev_t console = TerminalAt(device);
  if (console == 0) return false;
  if (callerOnStdio &&
      (TerminalOn(STDIN_FILENO) == console || TerminalOn(STDOUT_FILENO) == console))
    return true;
  for (uint32_t port = 0; port < kLinePorts; ++port) {
    const std::optional<std::string> text = env.Get(LineVariable(port));
    if (!text) continue;
    const std::optional<LineSetting> line = ParseLineSetting(*text);
    if (line && line->kind == LineSetting::Kind::kDevice && TerminalAt(line->path) == console)
      return true;
  }
  return false;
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

std::unique_ptr<SysopConsole> OpenSysopConsole(const Environment& env, bool callerOnStdio,
                                               NoticeSink* notices) {
  auto tell = [notices](const std::string& text) {
    if (notices) notices->Notice(text);
  };
  const std::optional<std::string> device = ChooseDevice(env, callerOnStdio);
  if (!device) return std::make_unique<NoConsole>();
  const std::string named = env.Get("MOKI_CONSOLE") ? "MOKI_CONSOLE=" + *device : *device;
  // Drawing the sysop's screen on the caller's line would show them
  // everything the sysop sees and take their keys as the sysop's.
  if (IsCallersTerminal(env, *device, callerOnStdio)) {
    tell("\xfe " + named + " is the caller's own terminal and is not used" + kHeadless);
    return std::make_unique<NoConsole>();
  }
  std::string type = env.Get("TERM").value_or("");
  if (type.empty()) type = kFallbackTerminalType;
  ConsoleOpenError error = ConsoleOpenError::kNone;
  if (auto console = NcursesConsole::Open(*device, type, &error, notices)) return console;
  if (error == ConsoleOpenError::kUnknownTerminalType) {
    tell("\xfe " + named + ": TERM=" + type + " is a terminal type that cannot be drawn on" +
         kHeadless);
  } else {
    tell("\xfe " + named + ": " + ConsoleOpenErrorName(error) + kHeadless);
  }
  return std::make_unique<NoConsole>();
}

}  // namespace moki
