// The door started by hand on a terminal (its controlling terminal and its
// standard error): what it tells the sysop as it stops must still be on
// that terminal once it has ended and the local screen has gone away.
#ifdef HAVE_VTERM
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/collector.h"
#include "e2e/door_process.h"
#include "e2e/vterm_screen.h"
#include "platform/scratch_dir.h"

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
  EXPECT_EQ(WaitForExit(pid, std::chrono::seconds(20)), 0);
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

}  // namespace
}  // namespace moki::e2e
#endif
