// The built door running another program from a sysop's macro: Alt-F1 typed
// on a pty that is the sysop's console. The program is a small script that
// records what it was given and changes the session record; with a caller
// on a socket, it talks to the caller through the line the door hands over.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "e2e/collector.h"
#include "e2e/connect.h"
#include "e2e/door_node.h"
#include "e2e/file_wait.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

constexpr const char* kAltF1 = "\x1b[1;3P";
constexpr std::size_t kFirstMacro = 1552;  // Config.RA

// The door on a pty of the test's own as its controlling terminal and its
// standard input, output and error, as a BBS or a sysop's terminal starts it.
struct PtyDoor {
  pid_t pid = -1;
  int master = -1;
  bool reaped = false;
  PtyDoor(const std::string& dir, const std::string& program,
          const std::map<std::string, std::string>& env) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid != 0) return;
    if (chdir(dir.c_str()) != 0) _exit(126);
    ExecWith({program}, env);
  }
  ~PtyDoor() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
  int Wait() {
    reaped = true;
    return WaitForExit(pid, std::chrono::milliseconds(10'000));
  }
};

class MacroDoor : public DoorNodeTest {
 protected:
  void SetMacro(const std::string& macro) {
    std::string config = node.ReadFile("Config.RA");
    config[kFirstMacro] = static_cast<char>(macro.size());
    config.replace(kFirstMacro + 1, macro.size(), macro);
    node.WriteFile("Config.RA", config);
  }
  void WriteScript(const std::string& name, const std::string& text) {
    node.WriteFile(name, text);
    chmod((node / name).c_str(), 0755);
  }
  std::map<std::string, std::string> Environment(const std::string& line = "") {
    std::map<std::string, std::string> env = {
        {"MOKI_CONSOLE", console.path}, {"TERM", "xterm"}, {"PATH", "/usr/bin:/bin"}};
    if (!line.empty()) env["MOKI_COM1"] = line;
    return env;
  }
  // The session has started once the who's-online text is there.
  bool WaitForSession() { return WaitForFile("UserDoes.1"); }
  bool WaitForFile(const std::string& name) { return WaitForFileIn(node.path(), name); }
  // The door takes the terminal back (into the alternate screen, for an
  // xterm) once the program is over.
  bool WaitForConsoleTakenBackAfter(const std::string& mark) {
    return sysop.WaitUntil([&](const std::string& text) {
      const std::size_t at = text.find(mark);
      return at != std::string::npos && text.find("\x1b[?1049h", at) != std::string::npos;
    });
  }
  // A program that greets the caller through MOKI_COMn's descriptor, reads
  // one line from them, records it, and says goodbye.
  void WriteRelay() {
    SetMacro("relay.sh");
    WriteScript("relay.sh",
                "#!/bin/bash\n"
                "fd=${MOKI_COM1#fd:}; fd=${fd%%:*}\n"
                "printf 'CHILD-HELLO' >&$fd\n"
                "IFS= read -r line <&$fd\n"
                "printf '%s|%s' \"$MOKI_COM1\" \"$line\" > relay.out\n"
                "printf 'CHILD-BYE' >&$fd\n");
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(console.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  serial_tests::PtyPair console;
  Collector sysop{console.master};
};

TEST_F(MacroDoor, CommandMacroRunsTheProgramAndTheDoorTakesItsChanges) {
  MakeNode({"--step", "20", "--hold", "1500"});
  SetMacro("record.sh *N *T \"two words\"");
  // 7 minutes left afterwards: the low byte of TimeLeft is at 1293.
  WriteScript("record.sh",
              "#!/bin/sh\n"
              "{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n"
              "  pwd; echo \"COM=${MOKI_COM1-unset}\"; stty -a | tr '\\n' ' '; echo\n"
              "} > record.new\n"
              "printf '\\007' | dd of=EXITINFO.BBS bs=1 seek=1293 conv=notrunc 2>/dev/null\n"
              "echo ON-CONSOLE\n"
              "mv record.new record.out\n");
  DoorProcess door(node.path(), {node / "dravik"}, Environment());
  ASSERT_TRUE(WaitForSession()) << door.Stderr();
  Type(kAltF1);
  ASSERT_TRUE(WaitForFile("record.out")) << door.Stderr();
  ASSERT_TRUE(WaitForConsoleTakenBackAfter("ON-CONSOLE"));
  Type("q");
  EXPECT_EQ(door.Wait(std::chrono::seconds(10)), 0) << door.Stderr();

  std::istringstream record(node.ReadFile("record.out"));
  std::string arguments, directory, line, terminal;
  std::getline(record, arguments);
  std::getline(record, directory);
  std::getline(record, line);
  std::getline(record, terminal);
  EXPECT_EQ(arguments, "[1][60][two words]");
  EXPECT_EQ(std::filesystem::canonical(directory), std::filesystem::canonical(node.path()));
  EXPECT_EQ(line, "COM=unset");  // a local caller: no line to hand over
  // The sysop's terminal in its normal mode while the program has it.
  EXPECT_NE(terminal.find(" icanon"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find(" echo "), std::string::npos) << terminal;
  EXPECT_EQ(node.ReadFile("EXITINFO.BBS")[1293], 7);
}

TEST_F(MacroDoor, SocketCallerTalksToTheProgramThroughTheHandedOverLine) {
  MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "20", "--hold", "1500"});
  WriteRelay();
  testkit::LoopbackListener line;
  DoorProcess door(node.path(), {node / "dravik"}, Environment(line.Setting()),
                   {line.Descriptor()});
  const int fd = CallerOf(line);
  ASSERT_GE(fd, 0);
  Collector caller(fd);
  ASSERT_TRUE(caller.WaitFor(firstLine)) << door.Stderr();
  Type(kAltF1);
  ASSERT_TRUE(caller.WaitFor("CHILD-HELLO")) << door.Stderr();
  ASSERT_EQ(send(fd, "to-child\n", 9, MSG_NOSIGNAL), 9);
  ASSERT_TRUE(caller.WaitFor("CHILD-BYE"));
  const std::size_t afterChild = caller.Text().size();
  ASSERT_EQ(send(fd, "q", 1, MSG_NOSIGNAL), 1);  // for the door again
  EXPECT_EQ(door.Wait(std::chrono::seconds(10)), 0) << door.Stderr();

  // Every byte the caller sent the program reached it; the door took none.
  const std::string relayed = node.ReadFile("relay.out");
  EXPECT_EQ(relayed.substr(relayed.find('|')), "|to-child");
  EXPECT_EQ(relayed.substr(0, 3), "fd:");
  // The door's output came before the program's, and went on after it.
  const std::string text = caller.Text();
  const std::size_t hello = text.find("CHILD-HELLO");
  EXPECT_LT(text.find(firstLine), hello);
  EXPECT_EQ(text.find("CHILD-HELLO", hello + 1), std::string::npos);
  EXPECT_EQ(text.substr(hello + 11, 9), "CHILD-BYE");
  EXPECT_TRUE(caller.WaitFor("\x1b[")) << "the show's ANSI after the program";
  EXPECT_GT(caller.Text().size(), afterChild);
  close(fd);
}

// A caller on a pty who hangs up while the program runs takes the pty with
// them: the door cannot open it again, which is the lost carrier, and the
// BBS gets the record the program left.
TEST_F(MacroDoor, PtyCallerHangingUpDuringTheProgramIsALostCarrier) {
  MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "20", "--hold", "1500"});
  SetMacro("hold.sh");
  WriteScript("hold.sh",
              "#!/bin/sh\n"
              "printf '\\007' | dd of=EXITINFO.BBS bs=1 seek=1293 conv=notrunc 2>/dev/null\n"
              ": > started\n"
              "i=0; while [ ! -e go ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n");
  serial_tests::PtyPair pty;
  auto caller = std::make_unique<Collector>(pty.master);
  DoorProcess door(node.path(), {node / "dravik"}, Environment(pty.path));
  ASSERT_TRUE(caller->WaitFor(firstLine)) << door.Stderr();
  Type(kAltF1);
  ASSERT_TRUE(WaitForFile("started")) << door.Stderr();
  caller.reset();
  pty.CloseMaster();
  close(pty.slave);
  pty.slave = -1;
  node.WriteFile("go", "");
  EXPECT_EQ(door.Wait(std::chrono::seconds(10)), 0) << door.Stderr();
  EXPECT_EQ(node.ReadFile("EXITINFO.BBS")[1293], 7);
  EXPECT_NE(node.ReadFile("RA1.LOG").find("Carrier lost."), std::string::npos)
      << node.ReadFile("RA1.LOG");
  EXPECT_EQ(door.Stderr().find("Unable to initialize fossil driver"), std::string::npos)
      << door.Stderr();
}

// As a BBS starts a native door: the caller on the door's standard input and
// output, a pty of the test's own. The program gets a copy of it.
TEST_F(MacroDoor, StdioCallerReachesTheProgramThroughACopyOfStandardInput) {
  MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "20", "--hold", "1500"});
  WriteRelay();
  PtyDoor door(node.path(), node / "dravik", Environment("stdio"));
  ASSERT_GT(door.pid, 0);
  const int master = door.master;
  Collector caller(master);
  ASSERT_TRUE(caller.WaitFor(firstLine));
  Type(kAltF1);
  ASSERT_TRUE(caller.WaitFor("CHILD-HELLO"));
  ASSERT_EQ(write(master, "to-child\n", 9), 9);
  ASSERT_TRUE(caller.WaitFor("CHILD-BYE"));
  ASSERT_EQ(write(master, "q", 1), 1);
  EXPECT_EQ(door.Wait(), 0);
  const std::string relayed = node.ReadFile("relay.out");
  EXPECT_EQ(relayed.substr(relayed.find('|')), "|to-child");
  const int copy = std::stoi(relayed.substr(3));
  EXPECT_GT(copy, 2) << relayed;  // not the program's own standard streams
  caller.Stop();
}

// Alt-J on the terminal the door runs on: an interactive shell that gets
// Ctrl-C (the door does not), and the door going on once it exits.
TEST_F(MacroDoor, SysopsShellOnTheDoorsOwnTerminal) {
  MakeNode({"--step", "20", "--hold", "1500"});
  std::map<std::string, std::string> env = {
      {"COMSPEC", "/bin/sh"}, {"TERM", "xterm"}, {"PATH", "/usr/bin:/bin"}};
  PtyDoor door(node.path(), node / "dravik", env);
  ASSERT_GT(door.pid, 0);
  Collector terminal(door.master);
  ASSERT_TRUE(WaitForSession());
  auto type = [&](std::string_view keys) {
    ASSERT_EQ(write(door.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  type("\x1bj");  // Alt-J
  // Typed only once the door has let go of the terminal, or the door reads it.
  ASSERT_TRUE(terminal.WaitFor("\x1b[?1049l"));
  type("echo SHELL-$((6*7))\n");
  ASSERT_TRUE(terminal.WaitFor("SHELL-42"));
  // The job says when it runs; the sum shows it is its output, not the echo.
  type("sh -c 'echo SLEEPING-$((2*2)); exec sleep 30'; echo NOT-$((1+1))\n");
  ASSERT_TRUE(terminal.WaitFor("SLEEPING-4"));
  type("\x03");
  type("echo $$ > shell.pid; exit\n");
  ASSERT_TRUE(WaitForFile("shell.pid"));
  type("q");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(terminal.Text().find("NOT-2"), std::string::npos);
  terminal.Stop();
  // The door ended by its key, after the shell: its session went back whole.
  EXPECT_EQ(node.ReadFile("EXITINFO.BBS").size(), 2363u);
  EXPECT_FALSE(std::filesystem::exists(node / "UserDoes.1"));
}

// A job the sysop starts from an interactive shell runs in a process group
// of its own; the door ended by a signal meanwhile leaves none behind.
TEST_F(MacroDoor, JobsStartedFromTheShellEndWithTheDoor) {
  struct Case {
    const char* shell;
    int signo;
  } cases[] = {
      {"/bin/dash", SIGTERM}, {"/bin/bash", SIGTERM}, {"/bin/dash", SIGINT}, {"/bin/dash", SIGHUP}};
  MakeNode({"--step", "20", "--hold", "1500"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shell) + " " + strsignal(c.signo));
    std::filesystem::remove(node / "UserDoes.1");
    std::map<std::string, std::string> env = {
        {"COMSPEC", c.shell}, {"TERM", "xterm"}, {"PATH", "/usr/bin:/bin"}};
    PtyDoor door(node.path(), node / "dravik", env);
    ASSERT_GT(door.pid, 0);
    Collector terminal(door.master);
    ASSERT_TRUE(WaitForSession());
    ASSERT_EQ(write(door.master, "\x1bj", 2), 2);  // Alt-J
    ASSERT_TRUE(terminal.WaitFor("\x1b[?1049l"));
    const std::string start = "sleep 100 & echo JOB-$!\n";
    ASSERT_EQ(write(door.master, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    std::smatch found;
    const std::regex jobLine("JOB-([0-9]+)\\r?\\n");  // the whole number
    std::string text;
    terminal.WaitUntil([&](const std::string& sent) { return std::regex_search(sent, jobLine); },
                       10'000);
    text = terminal.Text();
    std::regex_search(text, found, jobLine);
    ASSERT_FALSE(found.empty()) << text;
    const pid_t job = std::stoi(found[1]);
    kill(door.pid, c.signo);
    EXPECT_EQ(door.Wait(), 0);
    terminal.Stop();
    const bool alive = kill(job, 0) == 0;
    if (alive) kill(job, SIGKILL);
    EXPECT_FALSE(alive) << "the job outlived the door";
  }
}

}  // namespace
}  // namespace moki::e2e
