// Finding and ending what a program left behind; see process_tree.h.
#include "platform/process_tree.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace moki {
namespace {

// How often the leftovers are looked at while they go.
constexpr int kLookMs = 20;

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  bool ended = false;  // a zombie, waiting to be reaped
};

// One process's line of /proc/PID/stat: "PID (NAME) STATE PPID ...", the
// name being anything up to the last parenthesis.
bool ReadEntry(const char* name, ProcessEntry& entry) {
  std::ifstream in(std::string("/proc/") + name + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  const std::size_t paren = text.rfind(')');
  if (paren == std::string::npos || paren + 4 >= text.size()) return false;
  char* end = nullptr;
  const long parent = std::strtol(text.c_str() + paren + 4, &end, 10);
  if (end == text.c_str() + paren + 4) return false;
  entry.parent = static_cast<pid_t>(parent);
  entry.ended = text[paren + 2] == 'Z';
  return true;
}

// The processes whose parent is this one.
std::vector<ProcessEntry> ChildrenOfThisProcess() {
  std::vector<ProcessEntry> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  const pid_t self = getpid();
  while (dirent* found = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(found->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    ProcessEntry entry;
    entry.pid = static_cast<pid_t>(pid);
    if (ReadEntry(found->d_name, entry) && entry.parent == self) children.push_back(entry);
  }
  closedir(proc);
  return children;
}

}  // namespace

ProgramTree::ProgramTree() {
  prctl(PR_GET_CHILD_SUBREAPER, &wasSubreaper_);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  for (const ProcessEntry& child : ChildrenOfThisProcess()) before_.insert(child.pid);
}

ProgramTree::~ProgramTree() {
  prctl(PR_SET_CHILD_SUBREAPER, wasSubreaper_);
}

std::vector<pid_t> ProgramTree::NewChildren(bool live) const {
  std::vector<pid_t> found;
  for (const ProcessEntry& child : ChildrenOfThisProcess()) {
    if (before_.count(child.pid) == 0 && child.ended != live) found.push_back(child.pid);
  }
  return found;
}

std::vector<pid_t> ProgramTree::Children() const {
  return NewChildren(true);
}

void ProgramTree::Signal(int signo) const {
  for (pid_t child : Children()) kill(child, signo);
}

void ProgramTree::ReapEnded() const {
  for (pid_t child : NewChildren(false)) waitpid(child, nullptr, WNOHANG);
}

void ProgramTree::EndLeftovers(int64_t graceMs) {
  const int64_t killAt = MonotonicMs() + graceMs;
  // One that cannot be killed (stuck in the kernel) is left after this.
  const int64_t giveUpAt = killAt + graceMs;
  std::set<pid_t> told;
  for (;;) {
    ReapEnded();
    const std::vector<pid_t> left = Children();
    const int64_t now = MonotonicMs();
    if (left.empty() || now >= giveUpAt) return;
    for (pid_t child : left) {
      if (now >= killAt) {
        kill(child, SIGKILL);
      } else if (told.insert(child).second) {
        kill(child, SIGHUP);
        kill(child, SIGCONT);
      }
    }
    poll(nullptr, 0, kLookMs);
  }
}

}  // namespace moki
