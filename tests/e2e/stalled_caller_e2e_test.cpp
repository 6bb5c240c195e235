// The built door showing a large display to a caller that never reads, over
// TCP (small buffers at both ends, so its window closes at once) and over a
// Unix socket (whose small buffer never grows): the door's output waits for
// room on the line, and meanwhile an end signal and the sysop's Alt-H still
// end the call with the session written back, and moki-monitor's list still
// gets an answer and a watcher the screen.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "e2e/collector.h"
#include "e2e/door_node.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

using namespace std::chrono_literals;

enum class Kind { kTcp, kUnix };
void PrintTo(Kind kind, std::ostream* os) {
  *os << (kind == Kind::kTcp ? "TCP" : "Unix socket");
}

// A connection whose caller's end never reads.
struct StalledLine {
  explicit StalledLine(Kind kind) {
    const int small = 4096;
    if (kind == Kind::kUnix) {
      int ends[2];
      EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
      caller = ends[0];
      door = ends[1];  // inherited by the door
      setsockopt(door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      return;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Before the connect, so the window offered is small from the start.
    setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    EXPECT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), size), 0);
    door = accept(listener, nullptr, nullptr);  // inherited by the door
    setsockopt(door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    close(listener);
  }
  ~StalledLine() {
    close(caller);
    close(door);
  }
  // The window has closed in the middle of the display: most of what the
  // caller takes has come (and is left unread). A Unix socket's buffer is
  // full as soon as anything came.
  bool WindowClosed() const {
    const int most = 4096;
    setsockopt(caller, SOL_SOCKET, SO_RCVLOWAT, &most, sizeof most);  // TCP only
    pollfd in{caller, POLLIN, 0};
    return poll(&in, 1, 20'000) == 1;
  }
  int caller = -1;
  int door = -1;
};

class StalledCallerDoor : public DoorNodeTest, public ::testing::WithParamInterface<Kind> {
 protected:
  std::string Directory() const { return node / "monitor"; }

  void StartDoor(const std::string& console = "none") {
    tools.WriteFile("show.txt", "\x0b!BIG|\r\n");
    MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "1", "--hold", "1", "--lines",
              "0", "--text", tools / "show.txt"});
    std::string big;
    while (big.size() < (1u << 20)) big += "A display that never ends\r\n";
    node.WriteFile("BIG.ANS", big);
    std::map<std::string, std::string> env = {
        {"MOKI_CONSOLE", console},
        {"MOKI_COM1", "fd:" + std::to_string(line.door) + ":raw"},
        // A caller who never reads answers no question: the first bytes are
        // the display's, sent once the session (and its node socket) stands.
        {"MOKI_CHARSET", "cp437"},
        {"MOKI_MONITOR_DIR", Directory()},
        {"DRAVIK_DIR", node.path()},
        {"TERM", "xterm"},
        {"PATH", "/usr/bin:/bin"}};
    door =
        std::make_unique<DoorProcess>(node.path(), std::vector<std::string>{node / "dravik"}, env);
    ASSERT_TRUE(line.WindowClosed()) << door->Stderr();
  }
  // Ends within Limit with the session written back; prints how long it took.
  void EndsAndWritesBack(std::chrono::seconds limit) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(door->Wait(limit), 0) << door->Stderr();
    std::cout << "ended after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count()
              << " ms\n";
    ExpectWrittenBack();
  }

  StalledLine line{GetParam()};
  platform_tests::ScratchDir tools;
  std::unique_ptr<DoorProcess> door;
};

// The end still drains what is queued first, for as long as the exit
// handler allows.
TEST_P(StalledCallerDoor, AnEndSignalEndsTheCall) {
  StartDoor();
  door->Signal(SIGTERM);
  EndsAndWritesBack(45s);
}

TEST_P(StalledCallerDoor, AltHAtTheConsoleEndsTheCall) {
  serial_tests::PtyPair console;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(ioctl(console.master, TIOCSWINSZ, &size), 0);
  Collector shown(console.master);
  StartDoor(console.path);
  ASSERT_EQ(write(console.master, "\x1bh", 2), 2);
  EndsAndWritesBack(20s);
}

TEST_P(StalledCallerDoor, MokiMonitorStillGetsItsAnswer) {
  StartDoor();
  DoorProcess lister(tools.path(),
                     {"/bin/sh", "-c", "exec \"$0\" > \"$1\"", MOKI_MONITOR_BINARY, tools / "list"},
                     {{"MOKI_MONITOR_DIR", Directory()}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(lister.Wait(20s), 0) << lister.Stderr();
  const std::string list = tools.ReadFile("list");
  EXPECT_NE(list.find("Demo Caller"), std::string::npos) << list;
  EXPECT_EQ(list.find("no answer"), std::string::npos) << list;
}

TEST_P(StalledCallerDoor, AWatcherStillSeesTheScreen) {
  StartDoor();
  serial_tests::PtyPair terminal;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(ioctl(terminal.master, TIOCSWINSZ, &size), 0);
  Collector shown(terminal.master);
  DoorProcess watcher(
      tools.path(),
      {"/bin/sh", "-c", "exec \"$0\" --read-only 1 < \"$1\" > \"$1\"", MOKI_MONITOR_BINARY,
       terminal.path},
      {{"MOKI_MONITOR_DIR", Directory()}, {"TERM", "xterm"}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_TRUE(shown.WaitFor("A display that never ends")) << watcher.Stderr();
}

INSTANTIATE_TEST_SUITE_P(OverEither, StalledCallerDoor, ::testing::Values(Kind::kTcp, Kind::kUnix),
                         [](const auto& info) {
                           return std::string(info.param == Kind::kTcp ? "Tcp" : "UnixSocket");
                         });

}  // namespace
}  // namespace moki::e2e
