// The built door started exactly as three Linux BBSes start it (each one's
// descriptors, terminal, session, working directory, environment and drop
// files): Synchronet with its loopback socket and in its standard I/O mode,
// Envy on a pty of its own on two nodes at once, ENiGMA with a line the door
// connects back on and on its pty. In each the caller sees the show, leaves
// with the exit key, and none of the keys a sysop uses (Alt-J, Alt-H, the
// F-keys) does anything of the sysop's for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <string>
#include <vector>

#include "e2e/collector.h"
#include "e2e/door_node.h"
#include "e2e/file_wait.h"
#include "fakes/drop_file_samples.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

using serial_tests::ReadBytes;
using serial_tests::WriteAll;

// What a sysop types for a shell, a hang-up, help, the status pages, chat:
// from a caller they are only keys.
constexpr char kSysopKeys[] =
    "\x1bj\x1bh\x1bOP\x1b[20~\x1b[11~\x1b"
    "c";
constexpr char kLastLine[] = "the show's last line";
// The status line's second row, on the sysop's screen only.
constexpr char kStatusRow[] = "[F9]=Help";

// How a BBS starts the door: its argument vector, exact environment and
// working directory; the terminal or nothing on its standard streams; a
// descriptor handed over at a number of the BBS's choosing.
struct BbsStart {
  std::vector<std::string> argv;
  std::map<std::string, std::string> env;
  std::string cwd;
  int stdio = -1;     // standard input and output; -1: /dev/null
  int stderrTo = -1;  // -1: /dev/null
  bool ctty = false;  // stdio (a pty) as the controlling terminal
  int handed = -1;    // kept open as handedAt ...
  int handedAt = -1;  // ... and every other descriptor above 2 closed
};

class BbsChild {
 public:
  explicit BbsChild(const BbsStart& s) {
    const testkit::ExecImage image(s.argv, WithPinnedDie(s.env));
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_ = fork();
    if (pid_ != 0) {
      close(devnull);
      return;
    }
    setsid();
    if (s.ctty && ioctl(s.stdio, TIOCSCTTY, 1) != 0) _exit(125);
    const int in = s.stdio >= 0 ? s.stdio : devnull;
    dup2(in, 0);
    dup2(in, 1);
    dup2(s.stderrTo >= 0 ? s.stderrTo : devnull, 2);
    if (s.handed >= 0) {
      dup2(s.handed, s.handedAt);
      close_range(3, static_cast<unsigned>(s.handedAt - 1), 0);
      close_range(static_cast<unsigned>(s.handedAt + 1), ~0U, 0);
    }
    if (chdir(s.cwd.c_str()) != 0) _exit(126);
    image.Exec();
  }
  ~BbsChild() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int Wait(std::chrono::seconds limit = std::chrono::seconds(15)) {
    reaped_ = true;
    return WaitForExit(pid_, limit);
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// A pty as a BBS opens one for a door, 80x24.
struct BbsPty {
  int master = -1, slave = -1;
  explicit BbsPty(bool raw) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    if (!raw) return;
    for (int fd : {master, slave}) {
      termios t{};
      tcgetattr(fd, &t);
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
  }
  ~BbsPty() {
    close(master);
    close(slave);
  }
};

class LinuxBbs : public DoorNodeTest {
 protected:
  // The door's directory: the program beside its own files, none of the
  // BBS's. The fader looks at one key after each line, so the show is long
  // enough for the exit key to be read well before its last line. A
  // program a sysop's key would start marks that it ran.
  void MakeDoorDirectory() {
    MakeNode({"--step", "1", "--hold", "30"});
    for (const char* name : {"Config.RA", "Modem.RA", "EXITINFO.BBS", "DORINFO1.DEF", "USERON.BBS"})
      std::filesystem::remove(node / name);
    std::string show =
        "A\xff"
        "B, the show begins\r\n";
    for (int i = 2; i < 200; ++i) show += "line " + std::to_string(i) + "\r\n";
    node.WriteFile("dravik.txt", show + kLastLine + "\r\n");
    firstLine = "the show begins";
    node.WriteFile("shell.sh", "#!/bin/sh\necho ran >" + node / "program-ran" + "\n");
    chmod((node / "shell.sh").c_str(), 0755);
    stderrFile = open((node / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  void TearDown() override {
    if (stderrFile >= 0) close(stderrFile);
  }
  std::string Stderr() { return node.ReadFile(".stderr"); }

  // The environment of a BBS that passes its own on: a shell for Alt-J to
  // find, were it the sysop's key.
  std::map<std::string, std::string> BbsEnvironment(std::map<std::string, std::string> more) {
    more.emplace("PATH", "/usr/bin:/bin");
    more.emplace("HOME", node.path());
    more.emplace("COMSPEC", node / "shell.sh");
    more.emplace("SHELL", node / "shell.sh");
    return more;
  }

  // The caller has seen the show: sends the sysop's keys, then the exit key.
  void LeaveWithTheExitKey(Collector& caller, int toDoor) {
    ASSERT_TRUE(caller.WaitFor(firstLine)) << caller.Text();
    WriteAll(toDoor, kSysopKeys);
    WriteAll(toDoor, "q");
  }
  // Nothing of the sysop's reached the caller or ran for them, and the
  // exit key, not the show's end, ended the door.
  void ExpectNothingOfTheSysops(Collector& caller) {
    EXPECT_EQ(caller.Text().find(kLastLine), std::string::npos) << "the exit key went unread";
    EXPECT_EQ(caller.Text().find(kStatusRow), std::string::npos) << caller.Text();
    EXPECT_EQ(caller.Text().find("\x1b[?1049h"), std::string::npos) << "no console drawn there";
    EXPECT_FALSE(std::filesystem::exists(node / "program-ran")) << "Alt-J ran a program";
  }

  int stderrFile = -1;
};

// Synchronet's DOOR32.SYS: LF line ends, its own name on line 4.
std::string SynchronetDoor32(int commType, int handle, int nodeNumber) {
  return std::to_string(commType) + "\n" + std::to_string(handle) +
         "\n38400\nSynchronet BBS for Linux  Version 3.22a\n1\nAnn Caller\nAnnie\n50\n30\n1\n" +
         std::to_string(nodeNumber) + "\n";
}

// Socket mode: standard input and output on /dev/null, every descriptor
// above 2 closed but the one handed over, which is one end of Synchronet's
// own loopback pair with no telnet on it. The door's 0xFF goes as one 0xFF,
// and Synchronet has its pair back afterwards.
TEST_F(LinuxBbs, SynchronetSocket) {
  MakeDoorDirectory();
  node.MakeDirectory("sbbs/ctrl");
  node.MakeDirectory("sbbs/node3");
  serial_tests::TcpPair pair;  // ours: the door's end; theirs: Synchronet's
  ASSERT_GE(pair.ours, 0);
  const std::string door32 = SynchronetDoor32(2, 16, 3);
  node.WriteFile("sbbs/node3/DOOR32.SYS", door32);
  Collector caller(pair.theirs);
  BbsChild door({.argv = {node / "dravik", node / "sbbs/node3/DOOR32.SYS"},
                 .env = BbsEnvironment({{"SBBSNODE", node / "sbbs/node3/"},
                                        {"SBBSCTRL", node / "sbbs/ctrl/"},
                                        {"SBBSNNUM", "3"},
                                        {"TERM", "pc3"}}),
                 .cwd = node / "sbbs/ctrl",
                 .stderrTo = stderrFile,
                 .handed = pair.ours,
                 .handedAt = 16});
  LeaveWithTheExitKey(caller, pair.theirs);
  EXPECT_EQ(door.Wait(), 0) << Stderr();
  EXPECT_NE(caller.Text().find("A\xff"
                               "B"),
            std::string::npos)
      << caller.Text();
  EXPECT_EQ(caller.Text().find("\xff\xff"), std::string::npos) << "no IAC doubled";
  ExpectNothingOfTheSysops(caller);
  EXPECT_EQ(Stderr().find("\xfe"), std::string::npos) << Stderr();

  WriteAll(pair.ours, "Back at the BBS.");
  EXPECT_TRUE(caller.WaitFor("Back at the BBS.")) << "the pair is not shut down";
  WriteAll(pair.theirs, "G");
  EXPECT_EQ(ReadBytes(pair.ours, 1), "G");
  EXPECT_EQ(node.ReadFile("sbbs/node3/DOOR32.SYS"), door32);
}

// Standard I/O mode: the door on a pty that is its controlling terminal in
// a new session, cooked with echo as Synchronet leaves it, DOOR32.SYS comm
// type 0. That terminal is the caller's, never the sysop's console.
TEST_F(LinuxBbs, SynchronetStandardIo) {
  MakeDoorDirectory();
  node.MakeDirectory("sbbs/ctrl");
  node.MakeDirectory("sbbs/node2");
  node.WriteFile("sbbs/node2/DOOR32.SYS", SynchronetDoor32(0, -1, 2));
  BbsPty pty(false);
  ASSERT_GE(pty.master, 0);
  termios before{};
  tcgetattr(pty.slave, &before);
  Collector caller(pty.master);
  BbsChild door({.argv = {node / "dravik", node / "sbbs/node2/DOOR32.SYS"},
                 .env = BbsEnvironment({{"SBBSNODE", node / "sbbs/node2/"}, {"TERM", "pc3"}}),
                 .cwd = node / "sbbs/ctrl",
                 .stdio = pty.slave,
                 .stderrTo = stderrFile,
                 .ctty = true});
  LeaveWithTheExitKey(caller, pty.master);
  EXPECT_EQ(door.Wait(), 0) << Stderr();
  EXPECT_NE(caller.Text().find("\x1b["), std::string::npos) << "ANSI for an ANSI caller";
  ExpectNothingOfTheSysops(caller);
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the pty goes back as Synchronet left it";
}

// Envy: a raw 80x24 pty as standard input, output and controlling terminal,
// standard error its front end's, its own working directory, the caller's
// socket inherited but Envy's, and lower-case drop files in <tmp>/<node>/
// that name the node. Two callers at once, each on a node of its own: their
// monitor sockets do not clash.
TEST_F(LinuxBbs, EnvyTwoNodesAtOnce) {
  MakeDoorDirectory();
  node.MakeDirectory("envy");
  node.MakeDirectory("monitor");
  chmod((node / "monitor").c_str(), 0700);
  struct Node {
    int number;
    serial_tests::TcpPair callerSocket;  // Envy's own, relaying
    BbsPty pty{true};
    std::unique_ptr<Collector> caller;
    std::unique_ptr<BbsChild> door;
  };
  Node nodes[2];
  nodes[0].number = 2;
  nodes[1].number = 3;
  for (Node& n : nodes) {
    ASSERT_GE(n.pty.master, 0);
    fcntl(n.callerSocket.theirs, F_SETFD, FD_CLOEXEC);
    const std::string dir = "run/tmp/" + std::to_string(n.number);
    node.MakeDirectory(dir);
    const std::string number = std::to_string(n.number);
    node.WriteFile(dir + "/door32.sys", "0\r\n" + std::to_string(n.callerSocket.ours) +
                                            "\r\n38400\r\nEnvy 0.4\r\n5\r\nAnn Caller\r\nAnnie\r\n"
                                            "50\r\n30\r\n1\r\n" +
                                            number + "\r\n");
    node.WriteFile(dir + "/door.sys", testing::DoorSysText({{4, number}}));
    node.WriteFile(dir + "/dorinfo1.def",
                   "Envy BBS\r\nSys\r\nOp\r\nCOM1\r\n115200 BAUD,N,8,1\r\n0\r\nAnn\r\nCaller\r\n"
                   "Here\r\n1\r\n50\r\n30\r\n-1\r\n");
    node.WriteFile(dir + "/chain.txt", "5\r\nAnnie\r\n");
    n.caller = std::make_unique<Collector>(n.pty.master);
    n.door = std::make_unique<BbsChild>(
        BbsStart{.argv = {node / "dravik", node / (dir + "/door32.sys")},
                 .env = BbsEnvironment({{"TERM", "xterm"}, {"MOKI_MONITOR_DIR", node / "monitor"}}),
                 .cwd = node / "envy",
                 .stdio = n.pty.slave,
                 .stderrTo = stderrFile,
                 .ctty = true});
  }
  for (Node& n : nodes) {
    SCOPED_TRACE(n.number);
    ASSERT_TRUE(n.caller->WaitFor(firstLine)) << n.caller->Text() << Stderr();
    EXPECT_TRUE(WaitForFileIn(node / "monitor", "node" + std::to_string(n.number) + ".sock"));
  }
  for (Node& n : nodes) LeaveWithTheExitKey(*n.caller, n.pty.master);
  for (Node& n : nodes) {
    SCOPED_TRACE(n.number);
    EXPECT_EQ(n.door->Wait(), 0) << Stderr();
    ExpectNothingOfTheSysops(*n.caller);
    EXPECT_EQ(Stderr().find("in use"), std::string::npos) << Stderr();
    n.callerSocket.CloseTheirs();
    char byte = 0;
    EXPECT_EQ(read(n.callerSocket.ours, &byte, 1), 0) << "nothing on Envy's socket";
  }
}

// Envy's DOOR32.SYS of a call on node 2, the caller's socket number on line 2.
std::string EnvyDoor32(int socketNumber) {
  return "0\r\n" + std::to_string(socketNumber) +
         "\r\n38400\r\nEnvy 0.4\r\n5\r\nAnn Caller\r\nAnnie\r\n50\r\n30\r\n1\r\n2\r\n";
}

// A console the sysop names that is the caller's terminal, by any name, is
// refused with a notice, and --check calls it a problem; unnamed, --check
// says there is none and which terminal the caller's line is.
TEST_F(LinuxBbs, EnvyCallersTerminalIsNeverTheConsole) {
  MakeDoorDirectory();
  node.MakeDirectory("envy");
  node.MakeDirectory("run/tmp/2");
  node.WriteFile("run/tmp/2/door32.sys", EnvyDoor32(9));
  const std::string dropFile = node / "run/tmp/2/door32.sys";
  for (const char* console : {"", "/dev/tty", "pty"}) {
    SCOPED_TRACE(console);
    BbsPty pty(true);
    const std::string named = std::string(console) == "pty" ? ptsname(pty.master) : console;
    std::map<std::string, std::string> env = BbsEnvironment({{"TERM", "xterm"}});
    if (!named.empty()) env["MOKI_CONSOLE"] = named;
    {
      Collector caller(pty.master);
      BbsChild check({.argv = {node / "dravik", "--check", dropFile},
                      .env = env,
                      .cwd = node / "envy",
                      .stdio = pty.slave,
                      .stderrTo = stderrFile,
                      .ctty = true});
      const int code = check.Wait();
      ASSERT_TRUE(caller.WaitFor(named.empty() ? "ready" : "problem(s)")) << caller.Text();
      const std::string report = caller.Text();
      EXPECT_NE(report.find("COM1: standard input and output, as DOOR32.SYS line 1 (comm type)"),
                std::string::npos)
          << report;
      EXPECT_NE(report.find(ptsname(pty.master)), std::string::npos) << report;
      if (named.empty()) {
        EXPECT_EQ(code, 0) << report;
        EXPECT_NE(report.find("console:  none: the terminal is the caller's"), std::string::npos)
            << report;
      } else {
        EXPECT_EQ(code, 1) << report;
        EXPECT_NE(report.find("PROBLEM:  MOKI_CONSOLE=" + named + " is the caller's own terminal"),
                  std::string::npos)
            << report;
      }
    }
    if (named.empty()) continue;
    ftruncate(stderrFile, 0);
    Collector caller(pty.master);
    BbsChild door({.argv = {node / "dravik", dropFile},
                   .env = env,
                   .cwd = node / "envy",
                   .stdio = pty.slave,
                   .stderrTo = stderrFile,
                   .ctty = true});
    LeaveWithTheExitKey(caller, pty.master);
    EXPECT_EQ(door.Wait(), 0) << Stderr();
    ExpectNothingOfTheSysops(caller);
    EXPECT_NE(
        Stderr().find("MOKI_CONSOLE=" + named + " is the caller's own terminal and is not used"),
        std::string::npos)
        << Stderr();
  }
}

// ENiGMA's DOOR32.SYS: no socket to share (-1), telnet as comm type.
std::string EnigmaDoor32(int nodeNumber) {
  return "2\r\n-1\r\n115200\r\nENiGMA Test Board\r\n1\r\nAnn Caller\r\nannie\r\n10\r\n546\r\n"
         "1\r\n" +
         std::to_string(nodeNumber) + "\r\n";
}

// io: socket. The door connects to the port ENiGMA listens on, named by the
// only environment ENiGMA passes; its working directory is /bin, and its pty
// is a controlling terminal that no one reads.
TEST_F(LinuxBbs, EnigmaSocket) {
  MakeDoorDirectory();
  node.MakeDirectory("drop");
  node.WriteFile("drop/DOOR32.SYS", EnigmaDoor32(4));
  for (const char* variable : {"MOKI_COM1", "MOKI_LINE"}) {
    SCOPED_TRACE(variable);
    serial_tests::TestListener server;
    ASSERT_GT(server.port, 0);
    BbsPty pty(false);
    BbsChild door({.argv = {node / "dravik", node / "drop/DOOR32.SYS"},
                   .env = {{variable, "connect:127.0.0.1:" + std::to_string(server.port) + ":raw"}},
                   .cwd = "/bin",
                   .stdio = pty.slave,
                   .stderrTo = pty.slave,
                   .ctty = true});
    pollfd ready{server.fd, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 20'000), 1) << "the door connects back";
    const int relay = server.Accept();
    Collector caller(relay);
    LeaveWithTheExitKey(caller, relay);
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_NE(caller.Text().find("A\xff"
                                 "B"),
              std::string::npos)
        << "CP437 as it is, no telnet";
    ExpectNothingOfTheSysops(caller);
    caller.Stop();
    close(relay);
  }
}

// A DOOR32.SYS with -1 and no line given says so, naming the file and its
// line, and the call does not start: the line cannot be opened.
TEST_F(LinuxBbs, EnigmaSocketWithoutALineSaysSo) {
  MakeDoorDirectory();
  node.MakeDirectory("drop");
  node.WriteFile("drop/DOOR32.SYS", EnigmaDoor32(4));
  BbsChild door({.argv = {node / "dravik", node / "drop/DOOR32.SYS"},
                 .env = {},
                 .cwd = "/bin",
                 .stderrTo = stderrFile});
  EXPECT_EQ(door.Wait(), 69);  // the line cannot be opened
  EXPECT_NE(Stderr().find("DOOR32.SYS line 2 (socket handle): -1, the BBS hands over no socket: "
                          "no line given"),
            std::string::npos)
      << Stderr();
}

// io: stdio with DORINFOn.DEF: the caller on ENiGMA's pty (standard input,
// output and error, the controlling terminal), graphics 2 an ANSI caller,
// the node the file's name.
TEST_F(LinuxBbs, EnigmaStandardIoWithDorInfo) {
  MakeDoorDirectory();
  node.MakeDirectory("drop");
  node.MakeDirectory("monitor");
  chmod((node / "monitor").c_str(), 0700);
  node.WriteFile("drop/DORINFO0.DEF",
                 "ENiGMA Test Board\r\nsysop\r\nsysop\r\nCOM1\r\n57600\r\n0\r\nannie\r\nannie\r\n"
                 "Here\r\n2\r\n10\r\n546\r\n-1\r\n");
  BbsPty pty(false);
  Collector caller(pty.master);
  BbsChild door({.argv = {node / "dravik", node / "drop/DORINFO0.DEF"},
                 .env = {{"MOKI_LINE", "stdio"}, {"MOKI_MONITOR_DIR", node / "monitor"}},
                 .cwd = "/bin",
                 .stdio = pty.slave,
                 .stderrTo = pty.slave,
                 .ctty = true});
  ASSERT_TRUE(caller.WaitFor(firstLine)) << caller.Text();
  EXPECT_TRUE(WaitForFileIn(node / "monitor", "node10.sock")) << "DORINFO0.DEF is node 10";
  LeaveWithTheExitKey(caller, pty.master);
  EXPECT_EQ(door.Wait(), 0) << caller.Text();
  EXPECT_NE(caller.Text().find("\x1b["), std::string::npos) << "ANSI for graphics 2";
  EXPECT_EQ(caller.Text().find('\x16'), std::string::npos) << "no AVATAR codes";
  ExpectNothingOfTheSysops(caller);
}

}  // namespace
}  // namespace moki::e2e
