// The built door headless with a socket caller, and the built moki-monitor:
// the list shows the door (and a dead door's socket as stale), a watcher on
// a pty sees the caller's rows and the status line, its Alt-H ends the call
// with the session written back, a read-only watcher's keys do nothing, the
// door's own console and a watcher steer it side by side, another user is
// refused, a member of the directory's group watches but starts a program
// only when the settings allow it, a watcher's shell runs at its terminal
// while the others keep the door's screen, a full key queue leaves the
// monitor served, a busy door is reported, and the socket goes with the
// door.
#ifdef HAVE_VTERM
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "e2e/collector.h"
#include "e2e/connect.h"
#include "e2e/door_node.h"
#include "e2e/vterm_screen.h"
#include "platform/monitor/node_socket.h"
#include "platform/monitor/watcher_link.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

using monitor::Role;

constexpr int kDeadlineMs = 20'000;
constexpr std::size_t kStatusPage = 2263;  // EXITINFO.BBS
constexpr const char* kPageOne = "Demo Caller of Linuxville at 38400 bps";
constexpr const char* kPageThree = "UpLoads: 0k, 0 files";
constexpr const char* kF1 = "\x1bOP";
constexpr const char* kF3 = "\x1bOR";
constexpr const char* kAltH = "\x1bh";
constexpr const char* kDetach = "\x1d";
constexpr const char* kAltF1 = "\x1b[1;3P";
constexpr std::size_t kFirstMacro = 1552;  // Config.RA

// A terminal of 80 by 25 for a watcher or the door's own console.
struct Terminal {
  Terminal() {
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
  }
  void Types(const std::string& keys) const {
    ASSERT_EQ(write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  serial_tests::PtyPair pty;
  Collector shown{pty.master};
};

// True once the screen drawn on Terminal shows Row starting with Text.
bool WaitForRow(Terminal& terminal, int row, const std::string& text) {
  return terminal.shown.WaitUntil(
      [&](const std::string& shown) { return ShownRow(shown, row).starts_with(text); },
      kDeadlineMs);
}

class MonitorDoor : public DoorNodeTest {
 protected:
  std::string Directory() const { return node / "monitor"; }
  std::string Socket(int number) const {
    return Directory() + "/node" + std::to_string(number) + ".sock";
  }
  std::map<std::string, std::string> MonitorEnvironment() const {
    return {{"MOKI_MONITOR_DIR", Directory()}, {"TERM", "xterm"}, {"PATH", "/usr/bin:/bin"}};
  }
  // Starts the door with a caller on its listen line; Console, when given,
  // is the door's own sysop console, and Macro Alt-F1's command.
  void StartDoor(const std::string& console = "", const std::string& macro = "",
                 const std::map<std::string, std::string>& more = {}) {
    MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "10", "--hold", "6000"});
    if (!macro.empty()) {
      std::string config = node.ReadFile("Config.RA");
      config[kFirstMacro] = static_cast<char>(macro.size());
      config.replace(kFirstMacro + 1, macro.size(), macro);
      node.WriteFile("Config.RA", config);
    }
    std::string record = node.ReadFile("EXITINFO.BBS");
    record[kStatusPage] = 1;
    node.WriteFile("EXITINFO.BBS", record);
    exitInfoBefore = record;
    testkit::LoopbackListener line;
    auto env = ListenLineEnvironment(line);
    env["MOKI_MONITOR_DIR"] = Directory();
    if (!console.empty()) {
      env["MOKI_CONSOLE"] = console;
      env["TERM"] = "xterm";
    }
    for (const auto& [name, value] : more) env[name] = value;
    door = std::make_unique<DoorProcess>(node.path(), std::vector<std::string>{node / "dravik"},
                                         env, std::vector<int>{line.Descriptor()});
    caller = CallerOf(line);
    ASSERT_GE(caller, 0);
    received = std::make_unique<Collector>(caller);
    // The caller is connected before the door runs; its line's opening
    // (telnet's will-echo) says the door has started, node socket and all.
    ASSERT_TRUE(received->WaitFor("\xff\xfb\x01")) << door->Stderr();
  }
  // What moki-monitor with no argument prints.
  std::string List() {
    DoorProcess lister(
        tools.path(),
        {"/bin/sh", "-c", "exec \"$0\" > \"$1\"", MOKI_MONITOR_BINARY, tools / "list"},
        MonitorEnvironment());
    EXPECT_EQ(lister.Wait(), 0) << lister.Stderr();
    return tools.ReadFile("list");
  }
  bool WaitForList(const std::string& wanted) {
    std::string list;
    for (int waited = 0; waited < kDeadlineMs; waited += 50) {
      if ((list = List()).find(wanted) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the list never showed [" << wanted << "]:\n" << list;
    return false;
  }

  // moki-monitor watching node 1 on Terminal, with Options before the node.
  std::unique_ptr<DoorProcess> Watch(const Terminal& terminal, const std::string& options = "") {
    return std::make_unique<DoorProcess>(
        tools.path(),
        std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" $2 1 < \"$1\" > \"$1\"",
                                 MOKI_MONITOR_BINARY, terminal.pty.path, options},
        MonitorEnvironment());
  }
  // True while the caller's line is up: what is waiting is read, and no
  // end of file came.
  bool CallerStillOn() {
    received->Stop();
    fcntl(caller, F_SETFL, fcntl(caller, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = read(caller, buffer, sizeof buffer)) > 0) {
    }
    return n < 0 && errno == EAGAIN;
  }

  // The monitor directory as a sysop team has it: root's, mode 0750, in
  // Group, inside a node directory others may pass through.
  void MakeTeamDirectory(gid_t group) {
    std::filesystem::create_directory(Directory());
    ASSERT_EQ(chown(Directory().c_str(), 0, group), 0);
    ASSERT_EQ(chmod(Directory().c_str(), 0750), 0);
    ASSERT_EQ(chmod(node.path().c_str(), 0711), 0);
  }
  // moki-monitor with Args run as another user (Uid, primary group Gid, and
  // Groups beside it), no entry in the user database needed. Terminal, when
  // given, is its standard input and output, opened before the user
  // changes, as su leaves a pty the new user cannot open by name; what it
  // says on standard error goes to Errors.
  pid_t RunMonitorAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                     const std::vector<std::string>& args, const Terminal* terminal, int errors) {
    std::vector<std::string> argv = {MOKI_MONITOR_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const ExecImage image(argv, MonitorEnvironment());
    const std::string path = terminal ? terminal->pty.path : "/dev/null";
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(path.c_str(), O_RDWR);
      if (fd < 0 || dup2(fd, 0) < 0 || dup2(fd, 1) < 0 || dup2(errors, 2) < 0) _exit(124);
      if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
        _exit(125);
      image.Exec();
    }
    return pid;
  }
  static std::string ReadAll(int fd) {
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      said.append(buffer, static_cast<std::size_t>(n));
    return said;
  }

  platform_tests::ScratchDir tools;  // the monitor's own files
  std::unique_ptr<DoorProcess> door;
  int caller = -1;
  std::unique_ptr<Collector> received;
};

TEST_F(MonitorDoor, AWatcherSeesTheCallersRowsAndTheStatusLineAndItsAltHEndsTheCall) {
  StartDoor();
  ASSERT_TRUE(WaitForList("Demo Caller"));
  const std::string list = List();
  EXPECT_NE(list.find("dravik"), std::string::npos) << list;
  EXPECT_NE(list.find("ANSI"), std::string::npos) << list;
  EXPECT_NE(list.find("COM1"), std::string::npos) << list;

  serial_tests::PtyPair terminal;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(ioctl(terminal.master, TIOCSWINSZ, &size), 0);
  DoorProcess watcher(
      tools.path(),
      {"/bin/sh", "-c", "exec \"$0\" 1 < \"$1\" > \"$1\"", MOKI_MONITOR_BINARY, terminal.path},
      MonitorEnvironment());
  Collector shown(terminal.master);

  // The help line first, then the door's screen: row for row the caller's.
  // Looked at as the watcher's frames arrive: they follow the caller's bytes.
  const bool same = shown.WaitUntil(
      [&](const std::string& watched) {
        const std::string caller = received->Text();
        for (int row = 0; row < 23; ++row)
          if (ShownRow(watched, row) != ShownRow(caller, row)) return false;
        return ShownRow(caller, 0).find_first_not_of(' ') != std::string::npos;
      },
      kDeadlineMs);
  EXPECT_TRUE(same) << "watcher:\n"
                    << ShownRow(shown.Text(), 0) << "\ncaller:\n"
                    << ShownRow(received->Text(), 0);
  EXPECT_NE(shown.Text().find("Ctrl-] detaches"), std::string::npos);
  const std::string status1 = ShownRow(shown.Text(), 23), status2 = ShownRow(shown.Text(), 24);
  EXPECT_TRUE(status1.starts_with("Demo Caller of Linuxville at 38400 bps")) << status1;
  EXPECT_NE(status1.find("[Line: 1]"), std::string::npos) << status1;
  EXPECT_TRUE(status2.starts_with("Security: 100")) << status2;
  EXPECT_EQ(List().find("Demo Caller") != std::string::npos, true);

  // Alt-H drops the line at once; the door ends when its line's hold is over.
  received->Stop();
  ASSERT_EQ(write(terminal.master, "\x1bh", 2), 2);
  char byte;
  const auto pressed = std::chrono::steady_clock::now();
  while (read(caller, &byte, 1) > 0) {
  }
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(2));
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
  EXPECT_EQ(watcher.Wait(), 0) << watcher.Stderr();
  EXPECT_NE(watcher.Stderr().find("the door has ended"), std::string::npos) << watcher.Stderr();
  EXPECT_FALSE(std::filesystem::exists(Socket(1)));
  close(caller);
  ExpectWrittenBack();
}

// The read-only watcher's Alt-H and F3 go nowhere: a watcher attached after
// it still sees page 1, and its own F3 is the first to turn the page, with
// the caller still on.
TEST_F(MonitorDoor, AReadOnlyWatchersKeysAreNotSent) {
  StartDoor();
  ASSERT_TRUE(WaitForList("Demo Caller"));
  {
    Terminal terminal;
    auto watcher = Watch(terminal, "--read-only");
    ASSERT_TRUE(WaitForRow(terminal, 23, kPageOne)) << ShownRow(terminal.shown.Text(), 23);
    EXPECT_NE(terminal.shown.Text().find("read-only, no keys are sent."), std::string::npos);
    terminal.Types(std::string(kF3) + kAltH + kDetach);
    EXPECT_EQ(watcher->Wait(), 0) << watcher->Stderr();
    EXPECT_NE(watcher->Stderr().find("Detached from node 1"), std::string::npos);
  }
  Terminal terminal;
  auto watcher = Watch(terminal);
  ASSERT_TRUE(WaitForRow(terminal, 23, kPageOne)) << ShownRow(terminal.shown.Text(), 23);
  terminal.Types(kF3);
  ASSERT_TRUE(WaitForRow(terminal, 23, kPageThree)) << ShownRow(terminal.shown.Text(), 23);
  EXPECT_TRUE(CallerStillOn());

  terminal.Types(kF1);  // the record goes back with page 1, as it came
  ASSERT_TRUE(WaitForRow(terminal, 23, kPageOne)) << ShownRow(terminal.shown.Text(), 23);
  terminal.Types(kAltH);
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
  EXPECT_EQ(watcher->Wait(), 0) << watcher->Stderr();
  close(caller);
  ExpectWrittenBack();
}

// The door's own console and a watcher: each one's F-key turns the page at
// both, and both show the same screen.
TEST_F(MonitorDoor, TheDoorsConsoleAndAWatcherSteerItTogether) {
  Terminal console;
  StartDoor(console.pty.path);
  ASSERT_TRUE(WaitForRow(console, 23, kPageOne))
      << ShownRow(console.shown.Text(), 23) << door->Stderr();
  Terminal terminal;
  auto watcher = Watch(terminal);
  ASSERT_TRUE(WaitForRow(terminal, 23, kPageOne)) << ShownRow(terminal.shown.Text(), 23);

  // Both screens are live (the show goes on), so they are the same once the
  // watcher has caught up: waited for as the watcher's bytes arrive.
  auto sameAtBoth = [&] {
    return terminal.shown.WaitUntil(
        [&](const std::string& watched) {
          // Row 0 carries the watcher's help line for its first seconds.
          const std::string consoleText = console.shown.Text();
          for (int row = 1; row < 25; ++row)
            if (ShownRow(consoleText, row) != ShownRow(watched, row)) return false;
          return true;
        },
        5'000);
  };
  auto pageAtBoth = [&](const char* page) {
    return WaitForRow(console, 23, page) && WaitForRow(terminal, 23, page);
  };
  console.Types(kF3);
  EXPECT_TRUE(pageAtBoth(kPageThree)) << ShownRow(terminal.shown.Text(), 23);
  EXPECT_TRUE(sameAtBoth()) << "console:\n"
                            << ShownRow(console.shown.Text(), 24) << "\nwatcher:\n"
                            << ShownRow(terminal.shown.Text(), 24);
  terminal.Types(kF1);
  EXPECT_TRUE(pageAtBoth(kPageOne)) << ShownRow(console.shown.Text(), 23);
  EXPECT_TRUE(sameAtBoth());

  terminal.Types(kAltH);
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
  EXPECT_EQ(watcher->Wait(), 0) << watcher->Stderr();
  close(caller);
  ExpectWrittenBack();
}

// moki-monitor run as another user, in a directory and on a socket whose
// modes would let it in: the door's check of the peer refuses it, says why,
// and notes it; the call goes on.
TEST_F(MonitorDoor, AnotherUserIsRefusedWithAReason) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  constexpr uid_t kNobody = 65534;
  StartDoor();
  ASSERT_TRUE(WaitForList("Demo Caller"));
  for (const std::string& path : {node.path(), Directory()})
    ASSERT_EQ(chmod(path.c_str(), 0711), 0);
  ASSERT_EQ(chmod(Socket(1).c_str(), 0666), 0);

  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  const ExecImage image({MOKI_MONITOR_BINARY, "1"}, MonitorEnvironment());
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(errors[1], 2);
    const gid_t group = kNobody;
    if (setgroups(1, &group) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
    image.Exec();
  }
  close(errors[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  close(errors[0]);
  EXPECT_EQ(WaitForExit(pid, std::chrono::seconds(20)), 1) << said;
  EXPECT_NE(said.find("node 1: refused: uid 65534 is not the door's user"), std::string::npos)
      << said;
  EXPECT_NE(door->Stderr().find("The monitor refused a watcher: uid 65534"), std::string::npos)
      << door->Stderr();
  EXPECT_NE(node.ReadFile("RA1.LOG").find("The monitor refused a watcher: uid 65534"),
            std::string::npos)
      << "in the log too";
  EXPECT_TRUE(CallerStillOn());
  close(caller);
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
}

// Users and groups no one has: the test's own sysop team.
constexpr gid_t kTeam = 54320;
constexpr uid_t kMember = 54321;
constexpr uid_t kOutsider = 54322;
constexpr const char* kAltJ = "\x1bj";
constexpr const char* kGroupRefusal =
    "Only the door's own user or root may start programs from a monitor.";

bool RowsShow(Terminal& terminal, const std::string& text) {
  return terminal.shown.WaitUntil(
      [&](const std::string& shown) {
        return ShownRow(shown, 23).find(text) != std::string::npos ||
               ShownRow(shown, 24).find(text) != std::string::npos;
      },
      kDeadlineMs);
}

// The sysop's shell for Alt-J: says so, then is a shell.
std::map<std::string, std::string> ShellThatSaysSo(const platform_tests::ScratchDir& node) {
  node.WriteFile("shell.sh", "#!/bin/sh\necho IN-SHELL\nexec /bin/sh\n");
  chmod((node / "shell.sh").c_str(), 0755);
  return {{"COMSPEC", node / "shell.sh"}};
}

// A second user in the monitor directory's group (mode 0750, no setgid)
// watches and uses the hot keys on the call, from a terminal it could not
// open by name; its Alt-J is refused on its screen. A user outside the
// group is told the directory cannot be read, not that no door runs.
TEST_F(MonitorDoor, AMemberOfTheDirectorysGroupWatchesButStartsNoProgram) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  MakeTeamDirectory(kTeam);
  StartDoor();
  ASSERT_TRUE(WaitForList("Demo Caller"));
  struct stat st {};
  ASSERT_EQ(lstat(Socket(1).c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kTeam);

  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  Terminal terminal;
  const pid_t member = RunMonitorAs(kMember, kMember, {kTeam}, {"1"}, &terminal, errors[1]);
  close(errors[1]);
  if (!WaitForRow(terminal, 23, kPageOne)) {
    kill(member, SIGKILL);
    FAIL() << ReadAll(errors[0]) << door->Stderr();
  }
  terminal.Types(kAltJ);
  EXPECT_TRUE(RowsShow(terminal, kGroupRefusal)) << ShownRow(terminal.shown.Text(), 23);
  terminal.Types(kF3);
  EXPECT_TRUE(WaitForRow(terminal, 23, kPageThree)) << ShownRow(terminal.shown.Text(), 23);
  terminal.Types(kDetach);
  EXPECT_EQ(WaitForExit(member, std::chrono::seconds(20)), 0);
  const std::string said = ReadAll(errors[0]);
  close(errors[0]);
  EXPECT_NE(said.find("Detached from node 1"), std::string::npos) << said;

  ASSERT_EQ(pipe(errors), 0);
  const pid_t outsider = RunMonitorAs(kOutsider, kOutsider, {kOutsider}, {}, nullptr, errors[1]);
  close(errors[1]);
  EXPECT_EQ(WaitForExit(outsider, std::chrono::seconds(20)), 1);
  const std::string told = ReadAll(errors[0]);
  close(errors[0]);
  EXPECT_NE(told.find("cannot read " + Directory() + ": Permission denied"), std::string::npos)
      << told;

  EXPECT_TRUE(CallerStillOn());
  close(caller);
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
}

// monitor_programs = group in moki.ini: the member's Alt-J gives a shell,
// at its own terminal.
TEST_F(MonitorDoor, WithTheGroupAllowedAMembersShellRunsAtItsTerminal) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  MakeTeamDirectory(kTeam);
  node.WriteFile("moki.ini", "monitor_programs = group\n");
  StartDoor("", "", ShellThatSaysSo(node));
  ASSERT_TRUE(WaitForList("Demo Caller"));
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  Terminal terminal;
  const pid_t member = RunMonitorAs(kMember, kMember, {kTeam}, {"1"}, &terminal, errors[1]);
  close(errors[1]);
  ASSERT_TRUE(WaitForRow(terminal, 23, kPageOne)) << ShownRow(terminal.shown.Text(), 0);
  terminal.Types(kAltJ);
  ASSERT_TRUE(terminal.shown.WaitFor("IN-SHELL")) << door->Stderr();
  terminal.Types("echo RELAYED-$((6*7))\r");
  EXPECT_TRUE(terminal.shown.WaitFor("RELAYED-42")) << door->Stderr();
  terminal.Types("exit\r");
  EXPECT_TRUE(WaitForRow(terminal, 23, kPageOne)) << ShownRow(terminal.shown.Text(), 23);
  terminal.Types(kAltH);
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
  EXPECT_EQ(WaitForExit(member, std::chrono::seconds(20)), 0) << ReadAll(errors[0]);
  close(errors[0]);
  close(caller);
  ExpectWrittenBack();
}

// The door has its own console; a watcher's Alt-J runs the shell at that
// watcher's terminal, while the console and a read-only watcher keep the
// door's screen.
TEST_F(MonitorDoor, AWatchersShellRunsAtItsTerminalAndTheOthersKeepTheDoorsScreen) {
  Terminal console;
  StartDoor(console.pty.path, "", ShellThatSaysSo(node));
  ASSERT_TRUE(WaitForRow(console, 23, kPageOne)) << door->Stderr();
  Terminal looking, steering;
  auto reader = Watch(looking, "--read-only");
  auto watcher = Watch(steering);
  ASSERT_TRUE(WaitForRow(looking, 23, kPageOne)) << ShownRow(looking.shown.Text(), 23);
  ASSERT_TRUE(WaitForRow(steering, 23, kPageOne)) << ShownRow(steering.shown.Text(), 23);
  steering.Types(kAltJ);
  ASSERT_TRUE(steering.shown.WaitFor("IN-SHELL")) << door->Stderr();
  steering.Types("echo RELAYED-$((6*7))\r");
  ASSERT_TRUE(steering.shown.WaitFor("RELAYED-42")) << door->Stderr();

  // The door's screen is what the caller has, row for row, at both.
  const std::string callerSees = received->Text();
  bool something = false;
  for (int row = 1; row < 23; ++row) {
    const std::string shown = ShownRow(callerSees, row);
    something = something || shown.find_first_not_of(' ') != std::string::npos;
    EXPECT_EQ(ShownRow(console.shown.Text(), row), shown) << "console, row " << row;
    EXPECT_EQ(ShownRow(looking.shown.Text(), row), shown) << "read-only watcher, row " << row;
  }
  EXPECT_TRUE(something) << "the caller's screen is not blank";
  EXPECT_EQ(console.shown.Text().find("RELAYED-42"), std::string::npos);

  steering.Types("exit\r");
  EXPECT_TRUE(WaitForRow(steering, 23, kPageOne)) << ShownRow(steering.shown.Text(), 23);
  steering.Types(kAltH);
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
  EXPECT_EQ(watcher->Wait(), 0) << watcher->Stderr();
  EXPECT_EQ(reader->Wait(), 0) << reader->Stderr();
  close(caller);
  ExpectWrittenBack();
}

// Keys a watcher sends while the door does not read them fill the door's
// key queue; the monitor is served all the same while the door sleeps in
// its fader's long hold: every one of many list connections is answered
// within the list's own deadline (before, the door stopped waking for them
// once the queue was full, and slept out the hold).
TEST_F(MonitorDoor, AFullKeyQueueLeavesTheMonitorServed) {
  constexpr int kListAnswerMs = 5000;  // far less than the hold
  MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "10", "--hold", "30000"});
  testkit::LoopbackListener line;
  auto env = ListenLineEnvironment(line);
  env["MOKI_MONITOR_DIR"] = Directory();
  door = std::make_unique<DoorProcess>(node.path(), std::vector<std::string>{node / "dravik"}, env,
                                       std::vector<int>{line.Descriptor()});
  caller = CallerOf(line);
  ASSERT_GE(caller, 0);
  received = std::make_unique<Collector>(caller);
  ASSERT_TRUE(WaitForList("Demo Caller"));
  WatcherLink leaning(Socket(1), Role::kWatch);
  ASSERT_TRUE(leaning.Connected()) << leaning.Error();
  const std::vector<uint8_t> key(1, 'k');
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(leaning.SendKeys(key));
    WatcherLink list(Socket(1), Role::kList);
    ASSERT_TRUE(list.Connected()) << "list " << i << ": " << list.Error();
    bool answered = false;
    while (!answered && list.Wait(-1, kListAnswerMs).door) {
      if (!list.Receive([&](const monitor::DoorMessage& m) {
            answered = answered || m.type == monitor::MessageType::kFacts;
          }))
        break;
    }
    ASSERT_TRUE(answered) << "list " << i << " got no answer";
  }
  EXPECT_TRUE(CallerStillOn());
  close(caller);
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
}

// A door too busy to take a connection (its queue full) is reported as
// such within the monitor's deadline, by the list and by a watch.
TEST_F(MonitorDoor, ABusyDoorIsReportedNotWaitedFor) {
  std::filesystem::create_directory(Directory());
  std::filesystem::permissions(Directory(), std::filesystem::perms::owner_all);
  const NodeSocket busy = ListenOnNodeSocket(Socket(1), getegid());
  ASSERT_GE(busy.fd, 0) << busy.reason;
  std::vector<int> queued;
  for (int fd; (fd = ConnectToNodeSocket(Socket(1))) >= 0;) queued.push_back(fd);
  ASSERT_EQ(errno, EAGAIN);

  EXPECT_NE(List().find("   1  no answer"), std::string::npos) << List();
  DoorProcess watcher(tools.path(), {MOKI_MONITOR_BINARY, "--read-only", "1"},
                      MonitorEnvironment());
  EXPECT_EQ(watcher.Wait(), 1);
  EXPECT_NE(watcher.Stderr().find("node 1: cannot reach the door"), std::string::npos)
      << watcher.Stderr();
  for (int fd : queued) close(fd);
  close(busy.fd);
}

// A headless door's program, started by a watcher's Alt-F1, runs on a pty
// relayed to that watcher: its output shows there, the watcher's keys reach
// it, and the door's screen is drawn again after it.
TEST_F(MonitorDoor, AProgramFromAWatcherRunsOnItsTerminal) {
  StartDoor("", "relay.sh");
  node.WriteFile("relay.sh",
                 "#!/bin/sh\n"
                 "tty -s && echo \"IN-PROGRAM on a tty\"\n"
                 "read line\n"
                 "echo \"GOT-$line\"\n");
  chmod((node / "relay.sh").c_str(), 0755);
  ASSERT_TRUE(WaitForList("Demo Caller"));  // the door's socket is there
  Terminal terminal;
  auto watcher = Watch(terminal);
  ASSERT_TRUE(WaitForRow(terminal, 23, kPageOne)) << ShownRow(terminal.shown.Text(), 23);
  terminal.Types(kAltF1);
  ASSERT_TRUE(terminal.shown.WaitFor("IN-PROGRAM on a tty")) << door->Stderr();
  terminal.Types("hello\r");
  ASSERT_TRUE(terminal.shown.WaitFor("GOT-hello")) << door->Stderr();

  // Back on the door's screen: drawn again whole after the program's end.
  const bool back = terminal.shown.WaitUntil(
      [&](const std::string& text) {
        return text.find("\x1b[?1049h", text.find("GOT-hello")) != std::string::npos &&
               ShownRow(text, 23).starts_with(kPageOne) &&
               ShownRow(text, 5) == ShownRow(received->Text(), 5);
      },
      kDeadlineMs);
  EXPECT_TRUE(back) << ShownRow(terminal.shown.Text(), 23);
  EXPECT_TRUE(CallerStillOn());
  terminal.Types(kAltH);
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
  EXPECT_EQ(watcher->Wait(), 0) << watcher->Stderr();
  close(caller);
}

// The watcher leaves while its program runs: its terminal gets its own mode
// back, the program's terminal hangs up, and the call goes on for the next.
TEST_F(MonitorDoor, AWatcherLeavingHangsUpItsProgramAndTheCallGoesOn) {
  StartDoor("", "relay.sh");
  node.WriteFile("relay.sh",
                 "#!/bin/sh\n"
                 "echo IN-PROGRAM\n"
                 "read line\n");
  chmod((node / "relay.sh").c_str(), 0755);
  ASSERT_TRUE(WaitForList("Demo Caller"));  // the door's socket is there
  {
    Terminal terminal;
    termios before{};
    ASSERT_EQ(tcgetattr(terminal.pty.slave, &before), 0);
    auto watcher = Watch(terminal);
    ASSERT_TRUE(WaitForRow(terminal, 23, kPageOne)) << ShownRow(terminal.shown.Text(), 23);
    terminal.Types(kAltF1);
    ASSERT_TRUE(terminal.shown.WaitFor("IN-PROGRAM")) << door->Stderr();
    watcher->Signal(SIGTERM);
    EXPECT_EQ(watcher->Wait(), 0) << watcher->Stderr();
    termios after{};
    ASSERT_EQ(tcgetattr(terminal.pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
  }
  Terminal terminal;
  auto watcher = Watch(terminal);
  terminal.Types(kF3);  // taken once the program has gone
  ASSERT_TRUE(WaitForRow(terminal, 23, kPageThree)) << ShownRow(terminal.shown.Text(), 23);
  EXPECT_TRUE(CallerStillOn());
  terminal.Types(kF1);
  ASSERT_TRUE(WaitForRow(terminal, 23, kPageOne));
  terminal.Types(kAltH);
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
  close(caller);
  ExpectWrittenBack();
}

TEST_F(MonitorDoor, ADeadDoorsSocketIsReplacedAndAnotherShownStale) {
  std::filesystem::create_directory(Directory());
  std::filesystem::permissions(Directory(), std::filesystem::perms::owner_all);
  for (int number : {1, 2}) {
    const NodeSocket dead = ListenOnNodeSocket(Socket(number), getegid());
    ASSERT_GE(dead.fd, 0) << dead.reason;
    close(dead.fd);  // as a killed door leaves it
  }
  StartDoor();
  ASSERT_TRUE(WaitForList("Demo Caller"));
  EXPECT_NE(List().find("   2  stale: no door answers"), std::string::npos) << List();
  EXPECT_EQ(door->Stderr().find("monitor"), std::string::npos) << door->Stderr();

  received->Stop();
  close(caller);  // the caller hangs up
  EXPECT_NE(door->Wait(), -1) << door->Stderr();
  EXPECT_FALSE(std::filesystem::exists(Socket(1)));
}

// Watchers coming and going during a show change nothing the caller gets.
TEST_F(MonitorDoor, AttachingAndDetachingLeavesTheCallersBytesAsTheyWere) {
  tools.WriteFile("show.txt", "One line, faded in and out while watchers come and go\r\n");
  MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "5", "--hold", "1000", "--text",
            tools / "show.txt"});
  auto show = [&](bool watched) {
    testkit::LoopbackListener line;
    auto env = ListenLineEnvironment(line);
    env["MOKI_MONITOR_DIR"] = Directory();
    DoorProcess run(node.path(), {node / "dravik"}, env, {line.Descriptor()});
    const int fd = CallerOf(line);
    EXPECT_GE(fd, 0);
    int cycles = 0;
    std::thread watchers([&] {
      for (int waited = 0; watched && cycles < 100 && waited < kDeadlineMs; waited += 2) {
        WatcherLink link(Socket(1), cycles % 2 ? Role::kWatch : Role::kWatchReadOnly);
        if (link.Connected() && link.Wait(-1, 200).door) ++cycles;
        if (!link.Connected()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, static_cast<std::size_t>(n));
    watchers.join();
    close(fd);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    if (watched) {
      EXPECT_EQ(cycles, 100);
    }
    return bytes;
  };
  const std::string alone = show(false);
  EXPECT_FALSE(alone.empty());
  EXPECT_TRUE(show(true) == alone);
}

// A crash runs no destructor; the socket goes all the same, so no dead
// door's socket is left to be shown stale.
TEST_F(MonitorDoor, TheSocketGoesOnAFatalSignal) {
  StartDoor();
  ASSERT_TRUE(WaitForList("Demo Caller"));
  door->Signal(SIGSEGV);
  EXPECT_NE(door->Wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(Socket(1)));
  received->Stop();
  close(caller);
}

}  // namespace
}  // namespace moki::e2e
#endif
