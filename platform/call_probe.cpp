// The dry run's look at the line and the log, with stat, fcntl and access.
#include "platform/call_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/console_factory.h"
#include "platform/serial/line_setting.h"

namespace moki {
namespace {

// Answers whether a port's line and a log file look usable, as text for the sysop. Each helper
// returns an empty string when it finds nothing wrong, otherwise the reason. ProbeLine settles
// where the line comes from, parses it and passes it to SettingProblem, which picks the check for
// its kind. Nothing is held or reserved, so the real open can still fail later.
constexpr char kLineForms[] =
    "write it as a device path, fd:N[:raw], stdio[:telnet], listen:HOST:PORT or "
    "connect:HOST:PORT[:raw] (see moki(7))";

std::string DescriptorProblem(int fd, bool socketOnly) {
  struct stat st {};
  if (fcntl(fd, F_GETFD) < 0 || fstat(fd, &st) != 0)
    return "descriptor " + std::to_string(fd) + " is not open";
  if (socketOnly && !S_ISSOCK(st.st_mode))
    return "descriptor " + std::to_string(fd) + " is not a socket";
  return {};
}

// Whether a character device is a terminal, from the kernel's list of its
// terminal drivers and the device numbers each serves: opening the device
// to ask could raise DTR on a modem line. True when there is no list.
bool IsTerminalDevice(dev_t device) {
  std::ifstream drivers("/proc/tty/drivers");
  std::string line;
  bool listed = false;
  while (std::getline(drivers, line)) {
    std::istringstream fields(line);
    std::string name, path, minors;
    unsigned driverMajor = 0;
    if (!(fields >> name >> path >> driverMajor >> minors)) continue;
    listed = true;
    unsigned first = 0;
    const char* end = minors.data() + minors.size();
    auto [at, error] = std::from_chars(minors.data(), end, first);
    if (error != std::errc()) continue;
    unsigned last = first;
    if (at != end && *at == '-') std::from_chars(at + 1, end, last);
    if (major(device) == driverMajor && minor(device) >= first && minor(device) <= last)
      return true;
  }
  return !listed;
}

std::string DeviceProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISCHR(st.st_mode) || !IsTerminalDevice(st.st_rdev))
    return path + " is not a terminal device";
  if (access(path.c_str(), R_OK | W_OK) != 0) return path + ": " + std::strerror(errno);
  return {};
}

// The terminal behind a descriptor as the sysop knows it, or what it is.
std::string TerminalName(int fd) {
  if (const char* name = ttyname(fd)) return name;
  return "not a terminal";
}

std::string SettingProblem(const LineSetting& parsed) {
  switch (parsed.kind) {
    case LineSetting::Kind::kDevice:
      return DeviceProblem(parsed.path);
    case LineSetting::Kind::kDescriptor:
      return DescriptorProblem(parsed.descriptor, parsed.socketOnly);
    case LineSetting::Kind::kStdio:
      if (fcntl(STDIN_FILENO, F_GETFD) < 0 || fcntl(STDOUT_FILENO, F_GETFD) < 0)
        return "standard input or output is not open";
      return {};
    case LineSetting::Kind::kListen:
    case LineSetting::Kind::kConnect:
      return {};  // only tried by the call itself: no caller is taken
  }
  return {};
}

// As the driver tells it once the line is open; here from a look at the
// descriptor.
bool SocketOrTelnet(const LineSetting& parsed) {
  struct stat st {};
  switch (parsed.kind) {
    case LineSetting::Kind::kDescriptor:
      return fstat(parsed.descriptor, &st) == 0 && S_ISSOCK(st.st_mode);
    case LineSetting::Kind::kStdio:
      return parsed.telnet || (fstat(STDIN_FILENO, &st) == 0 && S_ISSOCK(st.st_mode));
    case LineSetting::Kind::kListen:
      return true;
    case LineSetting::Kind::kDevice:
    case LineSetting::Kind::kConnect:
      return false;
  }
  return false;
}

}  // namespace

LineProbe PosixCallProbe::ProbeLine(uint16_t port, const std::optional<BbsLine>& offered) {
  const std::string variable = LineVariable(port);
  const std::optional<SysopLine> sysop = SysopLineFor(env_, port);
  LineProbe probe;
  if (!sysop && offered && offered->kind == BbsLine::Kind::kSocket) {
    probe.line = "the BBS's socket " + std::to_string(offered->descriptor) +
                 (offered->telnet ? "" : ", no telnet on it");
    probe.socketOrTelnet = true;
    probe.problem = DescriptorProblem(offered->descriptor, true);
    probe.fix =
        "make the BBS start the door with its socket inherited (\"pass socket handle\", "
        "\"DOOR32 native\"), or run --check as the door command itself";
    return probe;
  }
  if (!sysop && offered && offered->kind == BbsLine::Kind::kNone) {
    probe.line = "none given";
    probe.problem = offered->why + ": the door has no line to the caller";
    probe.fix = std::string("give the caller's line with MOKI_LINE or --line (") + kLineForms + ")";
    return probe;
  }
  std::string text;
  if (sysop) {
    text = sysop->text;
    probe.line = sysop->variable + "=" + text;
  } else if (offered && offered->kind == BbsLine::Kind::kStdio) {
    text = "stdio";
    probe.line = "standard input and output, as " + offered->why;
  } else {
    text = DefaultLineText(port);
    probe.line = text + " (" + variable + " unset)";
  }
  const std::optional<LineSetting> parsed = ParseLineSetting(text);
  if (!parsed) {
    probe.problem = "'" + text + "' is not a line setting";
    probe.fix = kLineForms;
    return probe;
  }
  probe.stdio = parsed->kind == LineSetting::Kind::kStdio;
  if (probe.stdio) probe.line += " (" + TerminalName(STDIN_FILENO) + ")";
  probe.problem = SettingProblem(*parsed);
  probe.socketOrTelnet = SocketOrTelnet(*parsed);
  probe.fix =
      "set " + (sysop ? sysop->variable : variable) + " to the caller's line: " + kLineForms;
  return probe;
}

ConsoleProbe PosixCallProbe::ProbeConsole(bool callerOnStdio) {
  const ConsoleChoice choice = ChooseSysopConsole(env_, callerOnStdio);
  ConsoleProbe probe;
  if (!choice.device) {
    probe.console =
        callerOnStdio ? "none: the terminal is the caller's (watch with moki-monitor)" : "none";
    return probe;
  }
  probe.console = choice.named;
  if (choice.callersOwn) {
    probe.problem = choice.named + " is the caller's own terminal";
    probe.fix =
        "name the sysop's own terminal in MOKI_CONSOLE, or none, and watch the call with "
        "moki-monitor";
  }
  return probe;
}

std::string PosixCallProbe::WriteProblem(const std::string& hostPath) {
  if (access(hostPath.c_str(), F_OK) == 0) {
    return access(hostPath.c_str(), W_OK) == 0 ? std::string()
                                               : hostPath + ": " + std::strerror(errno);
  }
  // "logs/door.log" gives "logs/". Without a slash, npos + 1 wraps to 0 and the directory is
  // empty, meaning the current one.
  std::string directory = hostPath.substr(0, hostPath.find_last_of('/') + 1);
  if (directory.empty()) directory = ".";
  if (access(directory.c_str(), W_OK) != 0) return directory + ": " + std::strerror(errno);
  return {};
}

}  // namespace moki
