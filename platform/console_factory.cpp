// Picks the sysop's terminal from the environment and opens it.
#include "platform/console_factory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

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

// The process's controlling terminal on a descriptor: a terminal's session
// is asked only of the one that controls us.
bool ControlsUs(int fd) {
  return isatty(fd) && tcgetsid(fd) >= 0;
}

// Whether the device is the terminal a caller is on: standard input or
// output when the caller is there (and /dev/tty when that is the one that
// controls us), or the device the sysop's line names. Devices are compared,
// not names.
bool IsCallersTerminal(const Environment& env, const std::string& device, bool callerOnStdio) {
  const dev_t console = TerminalAt(device);
  if (console == 0) return false;
  if (callerOnStdio &&
      (TerminalOn(STDIN_FILENO) == console || TerminalOn(STDOUT_FILENO) == console))
    return true;
  if (callerOnStdio && console == TerminalAt(kControllingTerminal) &&
      (ControlsUs(STDIN_FILENO) || ControlsUs(STDOUT_FILENO)))
    return true;
  std::vector<std::string> lines;
  if (std::optional<std::string> text = env.Get(kLineVariable)) lines.push_back(*text);
  for (uint32_t port = 0; port < kLinePorts; ++port) {
    if (std::optional<std::string> text = env.Get(LineVariable(port))) lines.push_back(*text);
  }
  for (const std::string& text : lines) {
    const std::optional<LineSetting> line = ParseLineSetting(text);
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

ConsoleChoice ChooseSysopConsole(const Environment& env, bool callerOnStdio) {
  ConsoleChoice choice;
  choice.device = ChooseDevice(env, callerOnStdio);
  if (!choice.device) return choice;
  choice.named = env.Get("MOKI_CONSOLE") ? "MOKI_CONSOLE=" + *choice.device : *choice.device;
  choice.callersOwn = IsCallersTerminal(env, *choice.device, callerOnStdio);
  return choice;
}

std::unique_ptr<SysopConsole> OpenSysopConsole(const Environment& env, bool callerOnStdio,
                                               NoticeSink* notices) {
  auto tell = [notices](const std::string& text) {
    if (notices) notices->Notice(text);
  };
  const ConsoleChoice choice = ChooseSysopConsole(env, callerOnStdio);
  if (!choice.device) return std::make_unique<NoConsole>();
  const std::string& device = *choice.device;
  const std::string& named = choice.named;
  // Drawing the sysop's screen on the caller's line would show them
  // everything the sysop sees and take their keys as the sysop's.
  if (choice.callersOwn) {
    tell("\xfe " + named + " is the caller's own terminal and is not used" + kHeadless);
    return std::make_unique<NoConsole>();
  }
  std::string type = env.Get("TERM").value_or("");
  if (type.empty()) type = kFallbackTerminalType;
  ConsoleOpenError error = ConsoleOpenError::kNone;
  if (auto console = NcursesConsole::Open(device, type, &error, notices)) return console;
  if (error == ConsoleOpenError::kUnknownTerminalType) {
    tell("\xfe " + named + ": TERM=" + type + " is a terminal type that cannot be drawn on" +
         kHeadless);
  } else {
    tell("\xfe " + named + ": " + ConsoleOpenErrorName(error) + kHeadless);
  }
  return std::make_unique<NoConsole>();
}

}  // namespace moki
