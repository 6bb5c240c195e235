// The built door started the way Linux BBSes start it: the BBS accepts a
// telnet caller, writes DOOR32.SYS with the socket's number and starts the
// door with that descriptor inherited and the file's path as its argument;
// or it writes DOOR.SYS and starts the door on a pty as its standard input
// and output. The caller must see the show in ANSI, and afterwards the BBS
// must still have its caller, both ways, on the same socket or pty.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "e2e/collector.h"
#include "e2e/door_node.h"
#include "fakes/drop_file_samples.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

using serial_tests::ReadBytes;
using serial_tests::WriteAll;

// What reaches the caller, gathered in the background.
using Caller = Collector;

class BbsDropFile : public DoorNodeTest {
 protected:
  // A node of a BBS that is not RemoteAccess: the door's own files only.
  void MakeBareNode() {
    MakeNode({"--step", "20", "--hold", "40"});
    for (const char* name : {"Config.RA", "Modem.RA", "EXITINFO.BBS", "DORINFO1.DEF", "USERON.BBS"})
      std::filesystem::remove(node / name);
  }
};

TEST_F(BbsDropFile, Door32SysHandsOverTheTelnetSocket) {
  MakeBareNode();
  serial_tests::TcpPair connection;  // ours: the BBS's accepted socket
  ASSERT_GE(connection.ours, 0);
  const std::string door32 = "2\r\n" + std::to_string(connection.ours) +
                             "\r\n38400\r\nSynchronet 3.19 \r\n12\r\nAnn Caller \r\nAnnie\r\n"
                             "100\r\n30\r\n1\r\n1\r\n";
  node.WriteFile("door32.sys", door32);
  Caller caller(connection.theirs);
  DoorProcess door(node.path(), {node / "dravik", node / "door32.sys"},
                   {{"MOKI_CONSOLE", "none"}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_TRUE(caller.WaitFor(firstLine)) << caller.Text();
  EXPECT_NE(caller.Text().find("\x1b["), std::string::npos) << "ANSI for an ANSI caller";
  EXPECT_EQ(caller.Text().find('\xff'), std::string::npos) << "no telnet negotiation of ours";
  EXPECT_EQ(door.Stderr().find("\xfe"), std::string::npos) << door.Stderr();

  WriteAll(connection.ours, "Back at the BBS.");
  EXPECT_TRUE(caller.WaitFor("Back at the BBS.")) << "the BBS still reaches its caller";
  WriteAll(connection.theirs, "G");
  EXPECT_EQ(ReadBytes(connection.ours, 1), "G") << "and hears from them";
  EXPECT_EQ(node.ReadFile("door32.sys"), door32) << "the drop file is left as it was";
}

// The door on a pty of the BBS, as its controlling terminal and its
// standard input and output; the BBS keeps the pty's slave side open, as
// it does while it goes on with the caller.
class OnBbsPty {
 public:
  OnBbsPty(const std::string& dir, std::vector<std::string> argv,
           const std::map<std::string, std::string>& env, const std::string& stderrPath) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave, &before);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(err, 2);
      if (chdir(dir.c_str()) != 0) _exit(126);
      ExecWith(argv, env);
    }
  }
  ~OnBbsPty() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master);
    close(slave);
  }
  int Wait() {
    reaped_ = true;
    return WaitForExit(pid_, std::chrono::seconds(30));
  }
  int master = -1;
  int slave = -1;
  termios before{};

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// DOOR.SYS as a BBS writes it: CR LF, upper-case COM name, blanks after
// some values.
std::string DoorSys() {
  return testing::DoorSysText({{2, "38400 "}, {4, "1"}, {11, "Springfield  "}});
}

TEST_F(BbsDropFile, DoorSysOnTheBbssPty) {
  MakeBareNode();
  node.MakeDirectory("drop");
  node.WriteFile("drop/DOOR.SYS", DoorSys());
  OnBbsPty door(node.path(), {node / "dravik", node / "drop/DOOR.SYS"},
                {{"MOKI_CONSOLE", "none"}, {"MOKI_COM1", "stdio"}, {"PATH", "/usr/bin:/bin"}},
                node / ".stderr");
  ASSERT_GE(door.master, 0);
  Caller caller(door.master);
  EXPECT_EQ(door.Wait(), 0) << node.ReadFile(".stderr");
  EXPECT_TRUE(caller.WaitFor(firstLine)) << caller.Text();
  EXPECT_NE(caller.Text().find("\x1b["), std::string::npos) << "ANSI for a GR caller";
  EXPECT_EQ(node.ReadFile(".stderr").find("\xfe"), std::string::npos) << node.ReadFile(".stderr");

  termios after{};
  ASSERT_EQ(tcgetattr(door.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, door.before.c_lflag) << "the BBS gets its pty back as it was";
  EXPECT_EQ(after.c_iflag, door.before.c_iflag);
  WriteAll(door.slave, "Back at the BBS.");
  EXPECT_TRUE(caller.WaitFor("Back at the BBS."));
  WriteAll(door.master, "G\n");
  EXPECT_EQ(ReadBytes(door.slave, 2), "G\n");
  EXPECT_EQ(node.ReadFile("drop/DOOR.SYS"), DoorSys());
}

}  // namespace
}  // namespace moki::e2e
