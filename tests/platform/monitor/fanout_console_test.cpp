// The door's end of the monitor on real Unix sockets in a scratch directory,
// with a fake console beside it: watchers get the screen and its changes,
// their keys reach the door whole, a bad or slow watcher harms nobody, and
// the node socket is taken, kept and removed as it should be.
#include "platform/monitor/fanout_console.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_console.h"
#include "platform/monitor/monitor_place.h"
#include "platform/monitor/node_socket.h"
#include "platform/monitor/peer_check.h"
#include "platform/scratch_dir.h"
#include "support/monitor_protocol.h"

namespace moki {
namespace {

using monitor::MessageType;
using monitor::Role;

constexpr uint8_t kNode = 7;

// moki-monitor's side, as a test drives it.
class TestWatcher {
 public:
  explicit TestWatcher(const std::string& path, Role role = Role::kWatch,
                       uint8_t version = monitor::kVersion)
      : fd_(ConnectToNodeSocket(path)) {
    if (fd_ >= 0) {
      std::string hello;
      monitor::AppendWatcherHello(hello, role, version);
      Send(hello);
    }
  }
  ~TestWatcher() {
    if (fd_ >= 0) close(fd_);
  }
  bool Connected() const { return fd_ >= 0; }
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  void SendKeys(std::string_view keys) {
    std::string frames;
    monitor::AppendKeys(frames, {reinterpret_cast<const uint8_t*>(keys.data()), keys.size()});
    Send(frames);
  }
  // Reads what is there; false once the door has closed the connection.
  bool Pump() {
    uint8_t buffer[8192];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
      received += static_cast<std::size_t>(n);
      if (!decoder_.Feed({buffer, static_cast<std::size_t>(n)}, [&](const monitor::DoorMessage& m) {
            if (m.type == MessageType::kScreen) monitor::ApplyScreen(m.screen, screen);
            if (m.type == MessageType::kFacts) facts = m.facts;
            if (m.type == MessageType::kRefused) reason = m.reason;
            ++messages;
          }))
        return false;
    }
  }

  VideoMemory screen;
  monitor::NodeFacts facts;
  std::string reason;
  int messages = 0;
  std::size_t received = 0;

 private:
  int fd_;
  monitor::DoorStreamDecoder decoder_;
};

class FanOutConsoleTest : public ::testing::Test {
 protected:
  FanOutConsoleTest() { env.values["MOKI_MONITOR_DIR"] = dir / "monitor"; }

  std::unique_ptr<FanOutConsole> MakeDoor() {
    auto real = std::make_unique<testing::FakeConsole>();
    real->present = false;
    realConsole = real.get();
    auto door = std::make_unique<FanOutConsole>(std::move(real), env, clock, readiness, notices);
    monitor::NodeFacts facts;
    facts.node = kNode;
    facts.userName = "Ann Caller";
    facts.minutesLeft = 30;
    door->Describe(facts);
    return door;
  }
  std::string SocketPath() const { return NodeSocketPath(dir / "monitor", kNode); }
  // One round of the door's loop: keys looked at, the screen mirrored.
  void Round(FanOutConsole& door) {
    screen.Touch();  // as every write to the local screen does
    door.KeyWaiting();
    door.Mirror(screen);
  }
  std::string Keys(FanOutConsole& door) {
    std::string keys;
    while (door.KeyWaiting()) keys.push_back(static_cast<char>(door.ReadKey()));
    return keys;
  }

  platform_tests::ScratchDir dir;
  MapEnvironment env;
  testing::FakeClock clock;
  AlwaysReady readiness;
  testing::RecordingNotices notices;
  testing::FakeConsole* realConsole = nullptr;
  VideoMemory screen;
};

TEST_F(FanOutConsoleTest, WatchersGetTheWholeScreenThenItsChanges) {
  auto door = MakeDoor();
  ASSERT_NE(door->Hub(), nullptr) << notices.text;
  struct stat st {};
  ASSERT_EQ(stat((dir / "monitor").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  TestWatcher first(SocketPath()), second(SocketPath(), Role::kWatchReadOnly);
  screen.At(3, 4) = Cell{'A', 0x1E};
  Round(*door);
  Round(*door);
  ASSERT_TRUE(first.Pump() && second.Pump());
  EXPECT_EQ(first.screen, screen);
  EXPECT_EQ(second.screen, screen);
  EXPECT_EQ(first.facts.userName, "Ann Caller");
  EXPECT_EQ(door->Hub()->Watching(), 2);

  const std::size_t whole = first.received;
  screen.At(79, 24) = Cell{'Z', 0x8F};
  screen.SetCursor(10, 11);
  Round(*door);
  ASSERT_TRUE(first.Pump());
  EXPECT_EQ(first.screen, screen);
  EXPECT_LT(first.received - whole, 32u) << "only the change travels";

  // Nothing changed: nothing sent.
  const std::size_t before = first.received;
  Round(*door);
  ASSERT_TRUE(first.Pump());
  EXPECT_EQ(first.received, before);
}

TEST_F(FanOutConsoleTest, KeysFromWatchersAndTheConsoleArriveWhole) {
  auto door = MakeDoor();
  TestWatcher steering(SocketPath()), looking(SocketPath(), Role::kWatchReadOnly);
  Round(*door);
  steering.SendKeys(std::string("a\0\x23", 3));  // a, Alt-H
  looking.SendKeys("x");                         // read-only: not taken
  realConsole->Type(std::string("\0\x3b", 2));   // F1 on the door's own console
  Round(*door);
  const std::string keys = Keys(*door);
  // The console's F1 first, then the watcher's keys; no pair split.
  EXPECT_EQ(keys, std::string("\0\x3b"
                              "a\0\x23",
                              5));
  EXPECT_EQ(door->ProgramRefusal(), "") << "the watcher's terminal can show a program";
  realConsole->Type("b");
  EXPECT_EQ(Keys(*door), "b");
  EXPECT_EQ(door->ProgramRefusal(), "") << "the last key was the console's";
}

TEST_F(FanOutConsoleTest, AMalformedFrameClosesThatWatcherAlone) {
  auto door = MakeDoor();
  TestWatcher bad(SocketPath()), good(SocketPath());
  Round(*door);
  bad.Send(
      std::string("\x10\x02\x00"
                  "a\x00",
                  5));  // keys ending in a NUL
  screen.At(0, 0) = Cell{'Q', 7};
  Round(*door);
  Round(*door);
  EXPECT_FALSE(bad.Pump());
  EXPECT_TRUE(good.Pump());
  EXPECT_EQ(good.screen, screen);
  EXPECT_EQ(door->Hub()->Watching(), 1);
  EXPECT_EQ(Keys(*door), "");
}

TEST_F(FanOutConsoleTest, AWatcherThatStopsReadingGetsTheLatestScreenLater) {
  auto door = MakeDoor();
  TestWatcher slow(SocketPath());
  Round(*door);
  // Far more than any socket buffer holds, if every frame were kept.
  for (int i = 0; i < 3000; ++i) {
    for (int row = 0; row < VideoMemory::kRows; ++row)
      for (int column = 0; column < VideoMemory::kColumns; ++column)
        screen.At(column, row) = Cell{static_cast<uint8_t>(i + row + column), 7};
    Round(*door);
  }
  for (int i = 0; i < 200 && !(slow.Pump() && slow.screen == screen); ++i) Round(*door);
  EXPECT_EQ(slow.screen, screen);
  EXPECT_LT(slow.received, 3000u * 4000u / 4) << "intermediate frames were dropped";
}

TEST_F(FanOutConsoleTest, AListConnectionGetsTheFactsAndIsClosed) {
  auto door = MakeDoor();
  TestWatcher list(SocketPath(), Role::kList);
  Round(*door);
  Round(*door);
  EXPECT_FALSE(list.Pump());
  EXPECT_EQ(list.facts.node, kNode);
  EXPECT_EQ(list.facts.minutesLeft, 30);
  EXPECT_FALSE(list.facts.program.empty());
}

// The watcher whose key asks for a program lends its terminal; once it has
// gone there is none, and the program is refused.
TEST_F(FanOutConsoleTest, AProgramIsRefusedOnceItsWatcherHasGone) {
  auto door = MakeDoor();
  auto steering = std::make_unique<TestWatcher>(SocketPath());
  Round(*door);
  steering->SendKeys("a");
  Round(*door);
  EXPECT_EQ(Keys(*door), "a");
  EXPECT_EQ(door->ProgramRefusal(), "");
  steering.reset();
  Round(*door);
  Round(*door);
  EXPECT_EQ(door->ProgramRefusal(),
            "Programs cannot run on a monitor's terminal; the call goes on.");
  // A newcomer, on the descriptor the other had, asked for nothing.
  TestWatcher newcomer(SocketPath());
  Round(*door);
  Round(*door);
  ASSERT_TRUE(newcomer.Pump());
  EXPECT_EQ(door->ProgramRefusal(),
            "Programs cannot run on a monitor's terminal; the call goes on.");
}

// Connections that never say hello hold a slot only for a while: once their
// time is up by the door's clock they are closed, and a watcher gets in.
TEST_F(FanOutConsoleTest, ASilentConnectionIsClosedOnceItsHelloIsOverdue) {
  auto door = MakeDoor();
  std::vector<int> silent;
  for (int i = 0; i < MonitorHub::kMostWatchers; ++i) {
    silent.push_back(ConnectToNodeSocket(SocketPath()));
    ASSERT_GE(silent.back(), 0);
    Round(*door);
  }
  {
    TestWatcher early(SocketPath());
    Round(*door);
    Round(*door);
    EXPECT_FALSE(early.Pump());
    EXPECT_EQ(early.reason, "too many watchers already");
  }
  clock.Advance(2100);
  TestWatcher late(SocketPath());
  Round(*door);
  Round(*door);
  EXPECT_TRUE(late.Pump());
  EXPECT_TRUE(late.reason.empty()) << late.reason;
  EXPECT_EQ(door->Hub()->Watching(), 1);
  for (int fd : silent) {
    char byte;
    EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), 0) << "closed";
    close(fd);
  }
}

// Whatever else sits where the node socket goes is left alone and named.
TEST_F(FanOutConsoleTest, WhatIsInTheSocketsPlaceIsNamed) {
  std::filesystem::create_directory(dir / "monitor");
  chmod((dir / "monitor").c_str(), 0700);
  const struct {
    const char* what;
    void (*make)(const std::string& path);
  } cases[] = {
      {"a regular file", [](const std::string& path) { std::ofstream(path) << "notes"; }},
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a symbolic link",
       [](const std::string& path) { std::filesystem::create_symlink("/nowhere", path); }},
  };
  for (const auto& c : cases) {
    c.make(SocketPath());
    notices.text.clear();
    auto door = MakeDoor();
    EXPECT_EQ(door->Hub(), nullptr) << c.what;
    EXPECT_NE(notices.text.find(SocketPath() + " is " + c.what + ", not a door's socket"),
              std::string::npos)
        << notices.text;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(SocketPath())))
        << c.what << " was left as it was";
    std::filesystem::remove(SocketPath());
  }
}

// The socket is the directory's group's, so that group's members can
// connect to it in a directory of mode 0750.
TEST_F(FanOutConsoleTest, TheSocketCarriesTheDirectorysGroup) {
  gid_t group = 0;
  if (geteuid() == 0) {
    group = 4242;
  } else {
    gid_t groups[64];
    const int count = getgroups(64, groups);
    for (int i = 0; i < count && group == 0; ++i)
      if (groups[i] != getegid()) group = groups[i];
    if (group == 0) GTEST_SKIP() << "needs root or a second group";
  }
  std::filesystem::create_directory(dir / "monitor");
  ASSERT_EQ(chown((dir / "monitor").c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(chmod((dir / "monitor").c_str(), 0750), 0);
  auto door = MakeDoor();
  ASSERT_NE(door->Hub(), nullptr) << notices.text;
  struct stat st {};
  ASSERT_EQ(lstat(SocketPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(FanOutConsoleTest, AnotherVersionIsToldWhyAndClosed) {
  auto door = MakeDoor();
  TestWatcher future(SocketPath(), Role::kWatch, monitor::kVersion + 1);
  Round(*door);
  Round(*door);
  EXPECT_FALSE(future.Pump());
  EXPECT_EQ(future.reason,
            "this door speaks monitor protocol version " + std::to_string(monitor::kVersion));
  EXPECT_EQ(door->Hub()->Watching(), 0);
}

TEST_F(FanOutConsoleTest, TheSocketIsKeptFromOthersReplacedWhenDeadAndRemovedAtTheEnd) {
  {
    auto door = MakeDoor();
    ASSERT_NE(door->Hub(), nullptr);
    auto second = MakeDoor();
    EXPECT_EQ(second->Hub(), nullptr);
    EXPECT_NE(notices.text.find("in use by another running door"), std::string::npos)
        << notices.text;
  }
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));

  // A socket file nobody listens on, as a killed door leaves it.
  const NodeSocket dead = ListenOnNodeSocket(SocketPath(), getegid());
  ASSERT_GE(dead.fd, 0);
  close(dead.fd);
  auto door = MakeDoor();
  EXPECT_NE(door->Hub(), nullptr) << notices.text;
}

TEST_F(FanOutConsoleTest, AnUnsafeDirectoryIsRefusedAndTheDoorRunsOn) {
  std::filesystem::create_directory(dir / "open");
  chmod((dir / "open").c_str(), 0777);
  env.values["MOKI_MONITOR_DIR"] = dir / "open";
  auto door = MakeDoor();
  EXPECT_EQ(door->Hub(), nullptr);
  EXPECT_NE(notices.text.find("may be written by others"), std::string::npos) << notices.text;
  realConsole->Type("k");
  EXPECT_EQ(Keys(*door), "k");

  // moki-monitor will not send keys into it either, named or not.
  EXPECT_EQ(CheckWatchedDirectory(env, dir / "open"), (dir / "open") + " may be written by others");
  EXPECT_EQ(CheckWatchedDirectory(env, dir / "missing"), "");

  std::filesystem::create_symlink(dir.path(), dir / "link");
  gid_t group = 0;
  EXPECT_EQ(PrepareMonitorDirectory(dir / "link", &group),
            (dir / "link") + " is a symbolic link to " + dir.path() +
                ", which is not followed: name the directory itself");
}

// Run as root, a stranger is let past the file modes on purpose to show
// that the connection's credentials decide: refused with a reason, logged.
TEST_F(FanOutConsoleTest, AStrangerIsRefusedByTheConnectionsCredentials) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  auto door = MakeDoor();
  ASSERT_NE(door->Hub(), nullptr);
  chmod((dir / "monitor").c_str(), 0755);
  chmod(dir.path().c_str(), 0755);
  chmod(SocketPath().c_str(), 0666);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    TestWatcher stranger(SocketPath());
    for (int i = 0; i < 200 && stranger.Pump(); ++i) usleep(5000);
    _exit(stranger.reason.find("uid 65534 is not the door's user") == 0 ? 0 : 1);
  }
  int status = -1;
  for (int i = 0; i < 400 && waitpid(child, &status, WNOHANG) == 0; ++i) {
    Round(*door);
    usleep(5000);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(notices.text.find("The monitor refused a watcher: uid 65534"), std::string::npos)
      << notices.text;
  EXPECT_EQ(door->Hub()->Watching(), 0);
}

TEST(MonitorPlace, DirectoryComesFromTheEnvironment) {
  MapEnvironment env;
  env.values["XDG_RUNTIME_DIR"] = "/run/user/1000";
  EXPECT_EQ(MonitorDirectory(env), "/run/user/1000/moki");
  env.values["MOKI_MONITOR_DIR"] = "/srv/bbs/monitor";
  EXPECT_EQ(MonitorDirectory(env), "/srv/bbs/monitor");
  MapEnvironment bare;
  EXPECT_EQ(MonitorDirectory(bare), "/tmp/moki-" + std::to_string(geteuid()));
  EXPECT_EQ(NodeSocketPath("/d", 12), "/d/node12.sock");
  env.values["MOKI_MONITOR"] = "off";
  EXPECT_TRUE(MonitorTurnedOff(env));
}

TEST(PeerCheck, OnlyTheOwnerRootOrTheGroupMayWatch) {
  const struct {
    uid_t uid;
    bool member;
    bool allowed;
  } cases[] = {{1000, false, true}, {0, false, true}, {1001, true, true}, {1001, false, false}};
  for (const auto& c : cases) {
    const std::string why = PeerRefusal(PeerCredentials{1, c.uid, 100, {}}, 1000, c.member);
    EXPECT_EQ(why.empty(), c.allowed) << c.uid;
  }
  EXPECT_TRUE(MemberOfGroup(1234, 55, 55));
}

}  // namespace
}  // namespace moki
