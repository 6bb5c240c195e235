// The monitor directory: chosen from the environment, created, checked.
#include "platform/monitor/monitor_place.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace moki {

bool MonitorTurnedOff(const Environment& env) {
  return env.Get("MOKI_MONITOR").value_or("") == "off";
}

std::string MonitorDirectory(const Environment& env) {
  std::string named = env.Get("MOKI_MONITOR_DIR").value_or("");
  if (!named.empty()) return named;
  const std::string runtime = env.Get("XDG_RUNTIME_DIR").value_or("");
  if (!runtime.empty() && runtime[0] == '/') return runtime + "/moki";
  return "/tmp/moki-" + std::to_string(geteuid());
}

std::string NodeSocketPath(const std::string& directory, uint8_t node) {
  return directory + "/node" + std::to_string(node) + ".sock";
}

namespace {

// Why the directory is not safe; OwnerChecked asks for it to be ours or root's.
std::string Unsafe(const std::string& directory, const struct stat& st, bool ownerChecked) {
  if (S_ISLNK(st.st_mode)) {
    // Whoever may change the link could point it at a directory of theirs.
    char target[4096];
    const ssize_t n = readlink(directory.c_str(), target, sizeof target - 1);
    std::string to = n > 0 ? " to " + std::string(target, static_cast<std::size_t>(n)) : "";
    for (char& ch : to) {
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
    }
    return directory + " is a symbolic link" + to +
           ", which is not followed: name the directory itself";
  }
  if (!S_ISDIR(st.st_mode)) return directory + " is not a directory";
  if (ownerChecked && st.st_uid != geteuid() && st.st_uid != 0)
    return directory + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  if (st.st_mode & S_IWOTH) return directory + " may be written by others";
  return {};
}

}  // namespace

std::string PrepareMonitorDirectory(const std::string& directory, gid_t* group) {
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
    return directory + " cannot be made: " + std::strerror(errno);
  // lstat: a symbolic link could lead anywhere, so it is not followed.
  struct stat st {};
  if (lstat(directory.c_str(), &st) != 0) return directory + ": " + std::strerror(errno);
  if (std::string why = Unsafe(directory, st, true); !why.empty()) return why;
  if (group) *group = st.st_gid;
  return {};
}

std::string CheckWatchedDirectory(const Environment& env, const std::string& directory) {
  struct stat st {};
  if (lstat(directory.c_str(), &st) != 0) return {};
  return Unsafe(directory, st, env.Get("MOKI_MONITOR_DIR").value_or("").empty());
}

}  // namespace moki
