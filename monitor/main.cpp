// moki-monitor: lists the running doors, or watches and steers one.
#include <cstdio>
#include <cstring>
#include <string>

#include "monitor/door_list.h"
#include "monitor/watch_screen.h"
#include "platform/environment.h"
#include "platform/monitor/monitor_place.h"

namespace {

// Reads the command line and picks one of two jobs: with no argument it prints the table of doors,
// with a node number it hands that node's socket to WatchDoor. Help and version are answered
// before the environment is looked at; everything else, even a usage error, comes after the
// directory has passed CheckWatchedDirectory. The exit status is 2 for bad arguments, 1 for a
// directory that is refused or unreadable, and WatchDoor's own result for a watch.
constexpr const char* kVersion = "moki-monitor 1.0 (MOKI v3.00, monitor protocol 3)\n";

constexpr const char* kHelp =
    "Usage: moki-monitor              list the running doors\n"
    "       moki-monitor [--read-only] NODE\n"
    "                                 watch a door's local screen; Ctrl-] detaches\n"
    "       moki-monitor --help | --version\n"
    "\n"
    "Watching, your keys are the door's local keyboard: F1-F10 pages, the\n"
    "sysop's hot keys, Alt-Fn macros; --read-only sends none.\n"
    "\n"
    "Environment: MOKI_MONITOR_DIR (default $XDG_RUNTIME_DIR/moki, else\n"
    "/tmp/moki-<uid>), TERM.\n"
    "\n"
    "See moki-monitor(1).\n";

int Usage() {
  std::fputs("moki-monitor: bad arguments; see moki-monitor --help\n", stderr);
  return 2;
}

// A node number, 1 to 255; 0 when Text is none.
unsigned ParseNode(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  // The first character is tested because strtoul would skip blanks and take a sign; this also
  // turns away an empty text. "12x" fails as the end is not reached, and a number too large for
  // strtoul comes back as its maximum, which is over 255.
  if (*text < '0' || *text > '9' || *end != '\0' || value < 1 || value > 255) return 0;
  return static_cast<unsigned>(value);
}

// The running doors' table.
int ListAll(const std::string& directory) {
  std::string problem;
  const std::vector<moki::ListedDoor> doors = moki::ListDoors(directory, problem);
  if (!problem.empty()) {
    // Not "no doors": the sysop may just lack the directory's group.
    std::fprintf(stderr, "moki-monitor: %s\n", problem.c_str());
    return 1;
  }
  if (doors.empty()) {
    std::printf("No doors are running (nothing in %s).\n", directory.c_str());
  } else {
    std::fputs(moki::FormatDoorList(doors).c_str(), stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace moki;
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(kVersion, stdout);
    return 0;
  }
  ProcessEnvironment env;
  const std::string directory = MonitorDirectory(env);
  // Keys typed here go to whatever listens in the directory.
  if (const std::string why = CheckWatchedDirectory(env, directory); !why.empty()) {
    std::fprintf(stderr, "moki-monitor: %s; not used\n", why.c_str());
    return 1;
  }
  // Must come before the next line, which reads the first argument.
  if (argc == 1) return ListAll(directory);
  const bool readOnly = std::strcmp(argv[1], "--read-only") == 0;
  // The exact count ensures the node argument exists: "--read-only" alone has 2 where 3 are
  // needed. An unknown option passes here but is no number, so ParseNode turns it away.
  if (argc != (readOnly ? 3 : 2)) return Usage();
  const unsigned node = ParseNode(argv[readOnly ? 2 : 1]);
  if (node == 0) return Usage();
  return WatchDoor(NodeSocketPath(directory, static_cast<uint8_t>(node)),
                   static_cast<uint8_t>(node), readOnly, env);
}
