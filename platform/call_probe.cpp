// The dry run's look at the line and the log, with stat, fcntl and access.
#include "platform/call_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/serial/line_setting.h"

namespace moki {
namespace {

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

std::string DeviceProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISCHR(st.st_mode)) return path + " is not a terminal device";
  if (access(path.c_str(), R_OK | W_OK) != 0) return path + ": " + std::strerror(errno);
  return {};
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

LineProbe PosixCallProbe::ProbeLine(uint16_t port, int offeredSocket) {
  const std::string variable = LineVariable(port);
  const std::optional<std::string> setting = env_.Get(variable);
  LineProbe probe;
  if (!setting && offeredSocket >= 0) {
    probe.line = "the BBS's socket " + std::to_string(offeredSocket);
    probe.socketOrTelnet = true;
    probe.problem = DescriptorProblem(offeredSocket, true);
    probe.fix =
        "make the BBS start the door with its socket inherited (\"pass socket handle\", "
        "\"DOOR32 native\"), or run --check as the door command itself";
    return probe;
  }
  const std::string text = setting ? *setting : DefaultLineText(port);
  probe.line = setting ? variable + "=" + text : text + " (" + variable + " unset)";
  const std::optional<LineSetting> parsed = ParseLineSetting(text);
  if (!parsed) {
    probe.problem = "'" + text + "' is not a line setting";
    probe.fix = kLineForms;
    return probe;
  }
  probe.problem = SettingProblem(*parsed);
  probe.socketOrTelnet = SocketOrTelnet(*parsed);
  probe.fix = "set " + variable + " to the caller's line: " + kLineForms;
  return probe;
}

std::string PosixCallProbe::WriteProblem(const std::string& hostPath) {
  if (access(hostPath.c_str(), F_OK) == 0) {
    return access(hostPath.c_str(), W_OK) == 0 ? std::string()
                                               : hostPath + ": " + std::strerror(errno);
  }
  std::string directory = hostPath.substr(0, hostPath.find_last_of('/') + 1);
  if (directory.empty()) directory = ".";
  if (access(directory.c_str(), W_OK) != 0) return directory + ": " + std::strerror(errno);
  return {};
}

}  // namespace moki
