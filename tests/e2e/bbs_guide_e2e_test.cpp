// The sysop's guide's configuration for each Linux BBS, run as written and
// started exactly as that BBS starts a door: Synchronet's `cmd` split at
// blanks with its node directory's DOOR32.SYS on its loopback socket (or
// on its pty in its standard I/O mode), Envy's `script` with the node as
// its only argument on a pty of Envy's from Envy's directory, ENiGMA½'s
// `cmd` and `args` with the whole environment its `env` (here none), in
// the directory of `cmd`, connecting back to its port or on its pty. In
// each the caller sees the show and leaves with the exit key, and no key
// of the caller's starts a program or acts as the sysop's.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>

#include "e2e/collector.h"
#include "e2e/door_process.h"
#include "fakes/drop_file_samples.h"
#include "platform/scratch_dir.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

namespace fs = std::filesystem;
using serial_tests::ReadBytes;
using serial_tests::WriteAll;

// What a caller typing Alt-J and a command would see if the door let the
// caller's keys act as the sysop's.
constexpr char kShellProbe[] =
    "\x1bj"
    "echo PROBE-$((6*7))\r";
constexpr char kShellAnswer[] = "PROBE-42";

// The door as a BBS starts it, on a pty of the BBS's (the door's session
// and controlling terminal, its standard input and output) or with
// standard input and output on /dev/null; standard error to a file or the
// pty; every other descriptor closed but those named.
class BbsChild {
 public:
  struct Start {
    std::string cwd = {};
    std::vector<std::string> argv = {};
    std::map<std::string, std::string> env = {};  // exactly the door's environment
    bool onPty = true;
    bool stderrOnPty = false;  // else into stderrPath
    std::string stderrPath = {};
    std::vector<int> keep = {};  // descriptors above 2 left open
  };
  explicit BbsChild(const Start& start) : stderrPath_(start.stderrPath) {
    const testkit::ExecImage image(start.argv, start.env);
    if (start.onPty) {
      winsize size{24, 80, 0, 0};
      if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
      fcntl(master_, F_SETFD, FD_CLOEXEC);
    }
    pid_ = fork();
    if (pid_ != 0) {
      if (slave_ >= 0) close(slave_);
      return;
    }
    setsid();
    int err = -1;
    if (!start.stderrOnPty)
      err = open(start.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (start.onPty) {
      ioctl(slave_, TIOCSCTTY, 1);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(start.stderrOnPty ? slave_ : err, 2);
    } else {
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(err, 2);
    }
    for (int fd = 3; fd < 1024; ++fd) {
      if (std::find(start.keep.begin(), start.keep.end(), fd) == start.keep.end()) close(fd);
    }
    if (chdir(start.cwd.c_str()) != 0) _exit(126);
    image.Exec();
  }
  ~BbsChild() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  int Master() const { return master_; }
  int Wait() {
    reaped_ = true;
    return WaitForExit(pid_, std::chrono::seconds(30));
  }
  std::string Stderr() const {
    std::ifstream in(stderrPath_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  bool reaped_ = false;
  std::string stderrPath_;
};

class BbsGuide : public ::testing::Test {
 protected:
  // The door installed as the guide has it: bin/dravik, its show in
  // share/dravik (a fast one, exit key q), its settings in etc/.
  void SetUp() override {
    root.MakeDirectory("bin");
    root.MakeDirectory("etc");
    root.MakeDirectory("share");
    fs::copy_file(DRAVIK_BINARY, root / "bin/dravik");
    MakeDemoNode(root / "share/dravik", {});
    for (const char* name : {"Config.RA", "Modem.RA", "EXITINFO.BBS", "DORINFO1.DEF", "USERON.BBS",
                             "Language.Ra", "ENGLISH.RAL"})
      fs::remove(root / ("share/dravik/" + std::string(name)));
    // Long enough that the caller's probe is read, one key a line, before
    // the exit key ends the show.
    std::string text;
    for (int n = 1; n <= kLines; ++n) text += "Line " + std::to_string(n) + " of the show\r\n";
    root.WriteFile("share/dravik/dravik.txt", text);
  }
  static constexpr int kLines = 40;
  const std::string firstLine = "Line 1 of the show";
  const std::string lastLine = "Line 40 of the show";

  // A node as make-demo-node writes it for that BBS, without the door's
  // own files: the installed ones are shown.
  void MakeDemoNode(const std::string& dir, std::vector<std::string> options) {
    std::vector<std::string> argv = {MAKE_DEMO_NODE_BINARY, dir, "--step", "20", "--hold", "40"};
    argv.insert(argv.end(), options.begin(), options.end());
    DoorProcess maker(root.path(), argv, {});
    ASSERT_EQ(maker.Wait(), 0) << maker.Stderr();
    if (!options.empty()) {
      fs::remove(fs::path(dir) / "dravik.cfg");
      fs::remove(fs::path(dir) / "dravik.txt");
    }
  }

  std::string Door() const { return root / "bin/dravik"; }

  // The caller sees the show, tries the sysop's Alt-J, and leaves with q.
  void ExpectShowAndExitKey(BbsChild& door, Collector& caller, int callerFd) {
    EXPECT_TRUE(caller.WaitFor(firstLine)) << caller.Text();
    WriteAll(callerFd, kShellProbe);
    WriteAll(callerFd, "q");
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
    EXPECT_EQ(caller.Text().find(kShellAnswer), std::string::npos) << "a shell for the caller";
    EXPECT_EQ(caller.Text().find(lastLine), std::string::npos) << "q did not end the show";
    EXPECT_EQ(caller.Text().find("Runtime error"), std::string::npos) << caller.Text();
  }

  platform_tests::ScratchDir root;
};

// The door's connection to ENiGMA½'s port, or -1 when none comes in time.
int AcceptWithin(int listener, int ms) {
  pollfd wait{listener, POLLIN, 0};
  if (poll(&wait, 1, ms) != 1) return -1;
  return accept(listener, nullptr, nullptr);
}

// --- Synchronet -------------------------------------------------------------

// Synchronet's environment: its own (here a shell's), its variables, and
// the TERM of sbbs.ini, which has no terminfo entry.
std::map<std::string, std::string> SynchronetEnvironment(const std::string& node) {
  return {
      {"PATH", "/usr/bin:/bin"},   {"HOME", "/root"},           {"TERM", "pc3"},
      {"SBBSNODE", node + "/"},    {"SBBSNNUM", "1"},           {"SBBSCTRL", "/sbbs/ctrl/"},
      {"SBBSDATA", "/sbbs/data/"}, {"SBBSEXEC", "/sbbs/exec/"}, {"DSZLOG", node + "/PROTOCOL.LOG"},
      {"DRAVIK_TEST_DIE", "0"},    {"MOKI_MONITOR", "off"}};
}

// The guide's `cmd`, with %f filled in, split at blanks as Synchronet does.
std::vector<std::string> SynchronetCommand(const std::string& door, const std::string& dropFile) {
  const std::string cmd = door + " %f";
  EXPECT_LE(cmd.size(), 100u) << "Synchronet's command line holds 100 characters";
  std::vector<std::string> argv;
  std::string word;
  for (char c : cmd.substr(0, cmd.size() - 2) + dropFile + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      argv.push_back(word);
      word.clear();
    }
  }
  return argv;
}

class Synchronet : public BbsGuide {
 protected:
  void MakeNode(bool socketMode) {
    root.MakeDirectory("ctrl");
    MakeDemoNode(node, {"--bbs", socketMode ? "synchronet" : "synchronet-stdio", "--socket",
                        std::to_string(connection.ours)});
  }
  serial_tests::TcpPair connection;  // ours: Synchronet's end of its loopback pair
  const std::string node = root / "node1";
};

TEST_F(Synchronet, SocketModeRunsTheShowAndTheBbsKeepsItsCaller) {
  ASSERT_GE(connection.ours, 0);
  MakeNode(true);
  Collector caller(connection.theirs);
  BbsChild door({.cwd = root / "ctrl",
                 .argv = SynchronetCommand(Door(), node + "/DOOR32.SYS"),
                 .env = SynchronetEnvironment(node),
                 .onPty = false,
                 .stderrPath = root / "stderr",
                 .keep = {connection.ours}});
  ExpectShowAndExitKey(door, caller, connection.theirs);
  WriteAll(connection.ours, "Back at the BBS.");
  EXPECT_TRUE(caller.WaitFor("Back at the BBS.")) << "the BBS takes the call back";
  WriteAll(connection.theirs, "G");
  EXPECT_EQ(ReadBytes(connection.ours, 1), "G");
}

// Synchronet strips and escapes telnet itself: the door's bytes go as they
// are, 0xFF as one 0xFF.
TEST_F(Synchronet, SocketModeCarriesNoTelnet) {
  ASSERT_GE(connection.ours, 0);
  MakeNode(true);
  root.WriteFile("share/dravik/dravik.txt",
                 "A\xff"
                 "B\r\n");
  Collector caller(connection.theirs);
  BbsChild door({.cwd = root / "ctrl",
                 .argv = SynchronetCommand(Door(), node + "/DOOR32.SYS"),
                 .env = SynchronetEnvironment(node),
                 .onPty = false,
                 .stderrPath = root / "stderr",
                 .keep = {connection.ours}});
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_TRUE(
      caller.WaitFor("A\xff"
                     "B"))
      << caller.Text();
  EXPECT_EQ(caller.Text().find("\xff\xff"), std::string::npos) << "0xFF doubled";
}

// Alt-H from the sysop ends the door; the caller goes back to Synchronet on
// the same socket.
TEST_F(Synchronet, AltHEndsTheDoorAndTheCallGoesBackToTheBbs) {
  ASSERT_GE(connection.ours, 0);
  MakeNode(true);
  root.WriteFile("share/dravik/dravik.cfg", "200\r\n2000\r\nq\r\n");
  int consoleMaster = -1, consoleSlave = -1;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&consoleMaster, &consoleSlave, nullptr, nullptr, &size), 0);
  Collector console(consoleMaster);
  std::map<std::string, std::string> env = SynchronetEnvironment(node);
  env["MOKI_CONSOLE"] = ttyname(consoleSlave);
  env["TERM"] = "xterm";
  Collector caller(connection.theirs);
  BbsChild door({.cwd = root / "ctrl",
                 .argv = SynchronetCommand(Door(), node + "/DOOR32.SYS"),
                 .env = env,
                 .onPty = false,
                 .stderrPath = root / "stderr",
                 .keep = {connection.ours}});
  EXPECT_TRUE(caller.WaitFor(firstLine)) << caller.Text();
  WriteAll(consoleMaster, "\x1bh");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  const std::string back = "Back at the BBS.";
  ASSERT_EQ(send(connection.ours, back.data(), back.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(back.size()))
      << "the socket was shut down";
  EXPECT_TRUE(caller.WaitFor("Back at the BBS.")) << "the socket was not shut down";
  WriteAll(connection.theirs, "G");
  EXPECT_EQ(ReadBytes(connection.ours, 1), "G");
  close(consoleSlave);
  console.Stop();
  close(consoleMaster);
}

// Standard I/O mode: the door on Synchronet's pty, standard error there too
// (Synchronet shows it to the caller); DOOR32.SYS says comm type 0.
TEST_F(Synchronet, StandardIoModeRunsOnThePty) {
  MakeNode(false);
  BbsChild door({.cwd = root / "ctrl",
                 .argv = SynchronetCommand(Door(), node + "/DOOR32.SYS"),
                 .env = SynchronetEnvironment(node),
                 .stderrOnPty = true});
  ASSERT_GE(door.Master(), 0);
  Collector caller(door.Master());
  ExpectShowAndExitKey(door, caller, door.Master());
  EXPECT_EQ(caller.Text().find("\xe2\x96\xa0"), std::string::npos)
      << "a notice for the sysop reached the caller:\n"
      << caller.Text();
}

// A notice for the sysop (here the run-time error of a missing dravik.txt)
// never reaches a caller whose line is the door's standard error.
TEST_F(Synchronet, NoNoticeOnStandardErrorWhenThatIsTheCallersLine) {
  root.MakeDirectory("node1");
  root.MakeDirectory("ctrl");
  root.WriteFile("node1/DOOR.SYS", testing::DoorSysText());
  fs::remove(root / "share/dravik/dravik.txt");
  std::map<std::string, std::string> env = SynchronetEnvironment(node);
  env["MOKI_COM1"] = "fd:0";  // the pty, as a descriptor rather than stdio
  env["MOKI_CONSOLE"] = "none";
  BbsChild door({.cwd = root / "ctrl",
                 .argv = {Door(), node + "/DOOR.SYS"},
                 .env = env,
                 .stderrOnPty = true});
  ASSERT_GE(door.Master(), 0);
  Collector caller(door.Master());
  EXPECT_EQ(door.Wait(), 2);
  caller.Stop();
  EXPECT_EQ(caller.Text().find("Runtime error"), std::string::npos) << caller.Text();
  EXPECT_NE(root.ReadFile("node1/MOKI.LOG").find("Runtime error 2"), std::string::npos)
      << "the sysop finds it in the node's log";
}

// --- Envy -------------------------------------------------------------------

class Envy : public BbsGuide {
 protected:
  void SetUp() override {
    BbsGuide::SetUp();
    root.MakeDirectory("envy");
    root.WriteFile("etc/moki.ini", "dropfile = " + root / "envy/run/tmp/*N/door32.sys" + "\n");
  }
  // Envy's door: `script` with the node as its only argument, on a pty of
  // Envy's, from Envy's own directory, with the caller's socket left open
  // (Envy reads it itself) and standard error the front end's.
  std::unique_ptr<BbsChild> StartNode(int node, int callerSocket) {
    MakeDemoNode(root / ("envy/run/tmp/" + std::to_string(node)),
                 {"--bbs", "envy", "--node", std::to_string(node), "--socket",
                  std::to_string(callerSocket)});
    return std::make_unique<BbsChild>(
        BbsChild::Start{.cwd = root / "envy",
                        .argv = {Door(), std::to_string(node)},
                        .env = {{"PATH", "/usr/bin:/bin"},
                                {"HOME", "/root"},
                                {"TERM", "xterm"},
                                {"DRAVIK_TEST_DIE", "0"},
                                {"MOKI_MONITOR_DIR", root / "monitor"}},
                        .stderrPath = root / ("stderr" + std::to_string(node)),
                        .keep = {callerSocket}});
  }
};

TEST_F(Envy, TwoNodesAtOnceEachOnItsPty) {
  mkdir((root / "monitor").c_str(), 0700);
  serial_tests::TcpPair one, two;  // the callers' sockets Envy holds
  std::unique_ptr<BbsChild> node1 = StartNode(1, one.ours);
  std::unique_ptr<BbsChild> node2 = StartNode(2, two.ours);
  ASSERT_GE(node1->Master(), 0);
  ASSERT_GE(node2->Master(), 0);
  Collector caller1(node1->Master());
  Collector caller2(node2->Master());
  Collector socket1(one.theirs);
  EXPECT_TRUE(caller1.WaitFor(firstLine)) << caller1.Text();
  EXPECT_TRUE(caller2.WaitFor(firstLine)) << caller2.Text();
  EXPECT_TRUE(fs::exists(root / "monitor/node1.sock"));
  EXPECT_TRUE(fs::exists(root / "monitor/node2.sock")) << "each node its own";
  WriteAll(node1->Master(), kShellProbe);
  WriteAll(node1->Master(), "q");
  WriteAll(node2->Master(), "q");
  EXPECT_EQ(node1->Wait(), 0) << node1->Stderr();
  EXPECT_EQ(node2->Wait(), 0) << node2->Stderr();
  EXPECT_EQ(caller1.Text().find(kShellAnswer), std::string::npos) << "a shell for the caller";
  EXPECT_EQ(socket1.Text(), "") << "the door left Envy's socket alone";
}

// --- No environment at all ------------------------------------------------

// A door started with an empty environment (no PATH, HOME or TERM), in /bin,
// with a handed-over socket: the show reaches the caller, the sysop's
// terminal (the door's own pty here) draws, and Alt-J there gives the
// sysop a shell, in the drop file's directory.
TEST_F(BbsGuide, AnEmptyEnvironmentRuns) {
  serial_tests::TcpPair connection;
  ASSERT_GE(connection.ours, 0);
  MakeDemoNode(root / "node6",
               {"--bbs", "synchronet", "--node", "6", "--socket", std::to_string(connection.ours)});
  Collector caller(connection.theirs);
  BbsChild door({.cwd = "/bin",
                 .argv = {Door(), root / "node6/DOOR32.SYS"},
                 .env = {},
                 .stderrOnPty = true,
                 .keep = {connection.ours}});
  ASSERT_GE(door.Master(), 0);
  Collector console(door.Master());
  EXPECT_TRUE(caller.WaitFor(firstLine)) << caller.Text();
  EXPECT_TRUE(console.WaitFor("Line 1")) << console.Text();
  WriteAll(door.Master(), "\x1bj");
  // The sysop's screen handed to the shell: what is typed now is the shell's.
  ASSERT_TRUE(console.WaitFor("\x1b[?1049l")) << console.Text();
  WriteAll(door.Master(), "echo PROBE-$((6*7)) in $PWD; exit\r");
  EXPECT_TRUE(console.WaitFor(std::string(kShellAnswer) + " in " + root / "node6"))
      << "the shell starts in the node directory:\n"
      << console.Text();
  WriteAll(connection.theirs, "q");
  EXPECT_EQ(door.Wait(), 0) << console.Text();
  EXPECT_EQ(caller.Text().find(kShellAnswer), std::string::npos);
}

// --- ENiGMA½ ----------------------------------------------------------------

class Enigma : public BbsGuide {
 protected:
  // ENiGMA½'s start: `cmd` with `args` filled in, the environment exactly
  // its `env` (none), in the directory of `cmd`, on a pty of its own.
  std::unique_ptr<BbsChild> Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {Door()};
    for (std::string arg : args) {
      Fill(arg, "{dropFilePath}", dropFilePath);
      Fill(arg, "{srvPort}", std::to_string(listener.port));
      Fill(arg, "{node}", std::to_string(node));
      argv.push_back(arg);
    }
    return std::make_unique<BbsChild>(
        BbsChild::Start{.cwd = root / "bin", .argv = argv, .env = {}, .stderrOnPty = true});
  }
  static void Fill(std::string& arg, const std::string& name, const std::string& value) {
    for (std::size_t at; (at = arg.find(name)) != std::string::npos;)
      arg.replace(at, name.size(), value);
  }
  // Nodes of their own: these doors publish in the default monitor
  // directory, as ENiGMA½ gives them no variable to say another.
  void MakeNode(int number, const char* dropType) {
    node = number;
    const std::string dir = root / ("drop/node" + std::to_string(node));
    MakeDemoNode(dir, {"--bbs", "enigma", "--node", std::to_string(node), "--drop-type", dropType});
    for (const auto& entry : fs::directory_iterator(dir)) dropFilePath = entry.path();
  }
  // What the door's pty shows nobody; read, so it never fills.
  void Discard(BbsChild& door) { pty = std::make_unique<Collector>(door.Master()); }

  serial_tests::TestListener listener;
  int node = 0;
  std::string dropFilePath;
  std::unique_ptr<Collector> pty;
};

// The guide's `io: socket` entry: the door connects back to {srvPort}.
const std::vector<std::string> kSocketArgs = {"--console", "none", "--line",
                                              "connect:127.0.0.1:{srvPort}:raw", "{dropFilePath}"};

TEST_F(Enigma, SocketIoWithDoor32Sys) {
  ASSERT_GE(listener.fd, 0);
  MakeNode(7, "DOOR32");
  std::unique_ptr<BbsChild> door = Start(kSocketArgs);
  Discard(*door);
  const int caller = AcceptWithin(listener.fd, 20'000);
  ASSERT_GE(caller, 0) << door->Stderr();
  Collector callerScreen(caller);
  ExpectShowAndExitKey(*door, callerScreen, caller);
  EXPECT_EQ(callerScreen.Text().find("\x1b[6n"), std::string::npos) << "asks the terminal nothing";
  callerScreen.Stop();
  close(caller);
}

TEST_F(Enigma, SocketIoWithDorInfo) {
  ASSERT_GE(listener.fd, 0);
  MakeNode(8, "DORINFO");
  ASSERT_TRUE(dropFilePath.ends_with("/DORINFO8.DEF")) << dropFilePath;
  std::unique_ptr<BbsChild> door = Start(kSocketArgs);
  Discard(*door);
  const int caller = AcceptWithin(listener.fd, 20'000);
  ASSERT_GE(caller, 0) << door->Stderr();
  Collector callerScreen(caller);
  ExpectShowAndExitKey(*door, callerScreen, caller);
  EXPECT_NE(callerScreen.Text().find("\x1b["), std::string::npos) << "ANSI for graphics 2";
  EXPECT_EQ(callerScreen.Text().find("\x16\x01"), std::string::npos) << "no AVATAR";
  callerScreen.Stop();
  close(caller);
}

// The guide's `io: stdio` entry: the caller on ENiGMA½'s pty.
TEST_F(Enigma, StdioIoWithDoor32Sys) {
  MakeNode(9, "DOOR32");
  std::unique_ptr<BbsChild> door = Start({"--line", "stdio", "{dropFilePath}"});
  ASSERT_GE(door->Master(), 0);
  Collector caller(door->Master());
  ExpectShowAndExitKey(*door, caller, door->Master());
}

}  // namespace
}  // namespace moki::e2e
