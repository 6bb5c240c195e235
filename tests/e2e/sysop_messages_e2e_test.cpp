// The door started by hand on a terminal (its controlling terminal and its
// standard error): what it tells the sysop as it stops must still be on
// that terminal once it has ended and the local screen has gone away. And
// the wait for a telnet caller is shown, and given up with a key.
#ifdef HAVE_VTERM
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/collector.h"
#include "e2e/door_node.h"
#include "e2e/door_process.h"
#include "e2e/vterm_screen.h"
#include "platform/scratch_dir.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

// Every row of the terminal's screen after all that was sent.
std::string ScreenText(const std::string& sent) {
  std::string text;
  for (int row = 0; row < 25; ++row) text += ShownRow(sent, row) + "\n";
  return text;
}

TEST(SysopMessages, NoBbsMessageStaysOnTheTerminalAfterTheEnd) {
  platform_tests::ScratchDir node;  // no BBS's files at all
  std::filesystem::copy_file(DRAVIK_BINARY, node / "dravik");
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(node.path().c_str()) != 0) _exit(126);
    ExecWith({node / "dravik"}, {{"TERM", "xterm"}, {"PATH", "/usr/bin:/bin"}});
  }
  ASSERT_GT(pid, 0);
  Collector terminal(master);
  EXPECT_EQ(WaitForExit(pid, std::chrono::seconds(20)), 66);
  const std::string message = "No BBS system detected, halting !";
  // The last bytes may still be on their way through the pty.
  for (int waited = 0; waited < 2000; waited += 10) {
    if (ScreenText(terminal.Text()).find(message) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  terminal.Stop();
  close(master);
  const std::string sent = terminal.Text();
  EXPECT_NE(sent.find("\033[?1049h"), std::string::npos) << "the door drew its local screen";
  EXPECT_NE(ScreenText(sent).find(message), std::string::npos) << ScreenText(sent);
}

class ListenWait : public DoorNodeTest {};

TEST_F(ListenWait, IsShownAndTheSysopGivesItUpWithAKey) {
  MakeNode({"--baud", "38400", "--com", "1"});
  serial_tests::PtyPair console;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(ioctl(console.master, TIOCSWINSZ, &size), 0);
  Collector sysop{console.master};
  const uint16_t port = serial_tests::FreeTcpPort();
  const std::string setting = "listen:127.0.0.1:" + std::to_string(port);
  DoorProcess door(node.path(), {node / "dravik"},
                   {{"MOKI_CONSOLE", console.path},
                    {"MOKI_COM1", setting},
                    {"TERM", "xterm"},
                    {"PATH", "/usr/bin:/bin"}});
  ASSERT_TRUE(sysop.WaitFor("Waiting for a telnet caller on 127.0.0.1 port " +
                            std::to_string(port) + " for COM1"))
      << sysop.Text();
  ASSERT_EQ(write(console.master, "x", 1), 1);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_NE(door.Stderr().find("Unable to initialize fossil driver!!"), std::string::npos);
  EXPECT_NE(door.Stderr().find("MOKI_COM1=" + setting + ": the sysop gave up waiting"),
            std::string::npos)
      << door.Stderr();
  ExpectWrittenBack();
  // The key was the door's: nothing is left for whatever reads the terminal next.
  fcntl(console.slave, F_SETFL, O_NONBLOCK);
  char left;
  EXPECT_LT(read(console.slave, &left, 1), 1);
}

}  // namespace
}  // namespace moki::e2e
#endif
