// The built door on the sysop's own terminal, read back with libvterm: every
// terminal type whose size the kernel knows is drawn on, and the terminal is
// left whole (every row scrolls) after the door and inside the Alt-J shell.
#ifdef HAVE_VTERM
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/collector.h"
#include "e2e/door_node.h"
#include "e2e/vterm_screen.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

constexpr char kAltQ[] = "\x1bq";
constexpr char kAltJ[] = "\x1bj";
constexpr int kLinesPrinted = 60;
constexpr std::size_t kStatusPage = 2263;  // EXITINFO.BBS
constexpr std::size_t kFirstMacro = 1552;  // Config.RA
constexpr char kAltF1[] = "\x1b[1;3P";

bool SetSize(int fd, unsigned short rows, unsigned short columns) {
  winsize size{rows, columns, 0, 0};
  return ioctl(fd, TIOCSWINSZ, &size) == 0;
}

// "S1\n" to "S60\n", as a program on the terminal prints them.
std::string NumberedLines(char tag) {
  std::string text;
  for (int n = 1; n <= kLinesPrinted; ++n) text += tag + std::to_string(n) + "\r\n";
  return text;
}

// After the numbered lines on a terminal that scrolls all its rows, the last
// is on the row above the bottom one and each row holds the next number.
void ExpectAllRowsScrolled(const std::string& sent, char tag, int rows, int columns) {
  const std::vector<std::string> shown = ShownRows(sent, rows, columns);
  const int first = kLinesPrinted - (rows - 2);
  for (int row = 0; row < rows - 1; ++row) {
    const std::string want = tag + std::to_string(first + row);
    EXPECT_EQ(shown[row].substr(0, shown[row].find(' ')), want) << "row " << row + 1;
  }
}

// Waits until the terminal shows a row starting with the text, or any row
// holding it when row is -1.
bool WaitForShown(Collector& terminal, int rows, int columns, int row, const std::string& text) {
  std::vector<std::string> shown;
  const bool found = terminal.WaitUntil([&](const std::string& sent) {
    shown = ShownRows(sent, rows, columns);
    if (row >= 0) return shown[row].starts_with(text);
    for (const std::string& any : shown)
      if (any.find(text) != std::string::npos) return true;
    return false;
  });
  if (found) return true;
  ADD_FAILURE() << "[" << text << "] not shown on row " << row + 1 << ":\n"
                << (row >= 0 ? shown[row] : "");
  return false;
}

class SysopTerminal : public DoorNodeTest {
 protected:
  // A node whose call shows status page 1, on the bottom rows of the PC screen.
  void SetUp() override {
    MakeNode({"--hold", "30000"});
    std::string record = node.ReadFile("EXITINFO.BBS");
    record[kStatusPage] = 1;
    node.WriteFile("EXITINFO.BBS", record);
  }
  std::map<std::string, std::string> Environment(const std::string& type,
                                                 const std::string& device) {
    return {{"MOKI_CONSOLE", device}, {"TERM", type}, {"PATH", "/usr/bin:/bin"}};
  }
};

TEST_F(SysopTerminal, EveryTerminalTypeWithAKnownSizeIsDrawnOn) {
  for (const char* type : {"linux", "xterm-256color", "screen", "tmux-256color", "vt100"}) {
    SCOPED_TRACE(type);
    serial_tests::PtyPair terminal;
    Collector shown{terminal.master};
    ASSERT_TRUE(SetSize(terminal.master, 25, 80));
    DoorProcess door(node.path(), {node / "dravik"}, Environment(type, terminal.path));
    EXPECT_TRUE(WaitForShown(shown, 25, 80, 23, "Demo Caller")) << door.Stderr();
    EXPECT_TRUE(WaitForShown(shown, 25, 80, 24, "Security: 100")) << door.Stderr();
    EXPECT_TRUE(WaitForShown(shown, 25, 80, -1, firstLine)) << door.Stderr();
    ASSERT_EQ(write(terminal.master, kAltQ, 2), 2);
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
    EXPECT_EQ(door.Stderr().find("cannot be drawn on"), std::string::npos) << door.Stderr();
  }
}

// The sysop's window as it was when the door started, and one enlarged
// during the call: afterwards, lines printed on it scroll every row.
TEST_F(SysopTerminal, AfterTheDoorEveryRowScrolls) {
  struct Case {
    const char* title;
    unsigned short startRows, startColumns;
  };
  for (const Case& c : {Case{"120x40 throughout", 40, 120}, Case{"80x25 made 120x40", 25, 80}}) {
    SCOPED_TRACE(c.title);
    serial_tests::PtyPair terminal;
    Collector shown{terminal.master};
    ASSERT_TRUE(SetSize(terminal.master, c.startRows, c.startColumns));
    DoorProcess door(node.path(), {node / "dravik"}, Environment("xterm", terminal.path));
    ASSERT_TRUE(shown.WaitFor("Demo Caller")) << door.Stderr();
    const std::size_t before = shown.Text().size();
    ASSERT_TRUE(SetSize(terminal.master, 40, 120));
    // A new size is redrawn whole (the status line with it): the end comes
    // after that, as a sysop's Alt-Q would.
    if (c.startRows != 40) {
      ASSERT_TRUE(shown.WaitUntil([&](const std::string& sent) {
        return sent.find("Demo Caller", before) != std::string::npos;
      })) << door.Stderr();
    }
    ASSERT_EQ(write(terminal.master, kAltQ, 2), 2);
    ASSERT_EQ(door.Wait(), 0) << door.Stderr();
    // What the sysop's shell prints next.
    const std::string after = NumberedLines('L');
    ASSERT_EQ(write(terminal.slave, after.data(), after.size()),
              static_cast<ssize_t>(after.size()));
    ASSERT_TRUE(shown.WaitFor("L" + std::to_string(kLinesPrinted)));
    ExpectAllRowsScrolled(shown.Text(), 'L', 40, 120);
  }
}

TEST_F(SysopTerminal, TheAltJShellGetsEveryRow) {
  node.WriteFile("shell.sh",
                 "#!/bin/sh\ni=1\nwhile [ $i -le 60 ]; do echo S$i; i=$((i+1)); done\n");
  chmod((node / "shell.sh").c_str(), 0755);
  serial_tests::PtyPair terminal;
  Collector shown{terminal.master};
  ASSERT_TRUE(SetSize(terminal.master, 40, 120));
  auto env = Environment("xterm", terminal.path);
  env["COMSPEC"] = node / "shell.sh";
  DoorProcess door(node.path(), {node / "dravik"}, env);
  ASSERT_TRUE(WaitForShown(shown, 40, 120, 23, "Demo Caller"));
  ASSERT_EQ(write(terminal.master, kAltJ, 2), 2);
  const std::string last = "S" + std::to_string(kLinesPrinted) + "\r\n";
  ASSERT_TRUE(shown.WaitFor(last)) << door.Stderr();
  const std::string text = shown.Text();
  ExpectAllRowsScrolled(text.substr(0, text.find(last) + last.size()), 'S', 40, 120);
  // The door takes its screen back afterwards.
  ASSERT_TRUE(WaitForShown(shown, 40, 120, 23, "Demo Caller"));
  ASSERT_EQ(write(terminal.master, kAltQ, 2), 2);
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

// After a program the door's whole screen is drawn again, its status line
// with it: a program macro's as an Alt-J shell's, on a RemoteAccess call (the
// macro in Config.RA) and on a DOOR32.SYS call (in moki.ini).
TEST_F(SysopTerminal, TheStatusLineIsBackAfterEveryProgram) {
  const std::string macro = "/bin/true";
  for (const bool door32 : {false, true}) {
    SCOPED_TRACE(door32 ? "DOOR32.SYS" : "RemoteAccess");
    if (door32) {
      std::filesystem::remove(node / "Config.RA");
      // A serial call: a DOOR32.SYS local call would be on standard input
      // and output, whose terminal is never the sysop's.
      MakeNode({"--bbs", "door32", "--baud", "38400", "--com", "1", "--hold", "30000"});
      node.WriteFile("moki.ini", "macro1 = " + macro + "\n");
    } else {
      std::string config = node.ReadFile("Config.RA");
      config[kFirstMacro] = static_cast<char>(macro.size());
      config.replace(kFirstMacro + 1, macro.size(), macro);
      node.WriteFile("Config.RA", config);
    }
    serial_tests::PtyPair terminal;
    Collector shown{terminal.master};
    ASSERT_TRUE(SetSize(terminal.master, 25, 80));
    auto env = Environment("xterm", terminal.path);
    env["COMSPEC"] = "/bin/true";
    serial_tests::PtyPair caller;
    Collector callerSees{caller.master};  // a caller who reads, so nothing waits on the line
    if (door32) env["MOKI_COM1"] = caller.path;
    DoorProcess door(node.path(), {node / "dravik"}, env);
    ASSERT_TRUE(WaitForShown(shown, 25, 80, 23, "Demo Caller")) << door.Stderr();
    for (const char* key : {kAltF1, kAltJ}) {
      SCOPED_TRACE(key + 1);
      const std::size_t before = shown.Text().size();
      const auto length = static_cast<ssize_t>(std::strlen(key));
      ASSERT_EQ(write(terminal.master, key, length), length);
      // The program's end: the door takes the terminal back (the alternate
      // screen again) and draws both status rows.
      std::vector<std::string> rows;
      const bool back = shown.WaitUntil([&](const std::string& sent) {
        const std::size_t resumed = sent.rfind("\x1b[?1049h");
        if (resumed == std::string::npos || resumed < before) return false;
        rows = ShownRows(sent, 25, 80);
        return rows[23].starts_with("Demo Caller") && rows[24].starts_with("Security: 100");
      });
      EXPECT_TRUE(back) << "row 24: " << (rows.empty() ? "" : rows[23])
                        << "\nrow 25: " << (rows.empty() ? "" : rows[24]) << door.Stderr();
    }
    ASSERT_EQ(write(terminal.master, kAltQ, 2), 2);
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  }
}

// What a terminal shows after all it was sent, resized to rows by 80 at
// points of what it was sent (offset, rows), in order.
std::vector<std::string> ShownWithResizes(const std::string& sent,
                                          const std::vector<std::pair<std::size_t, int>>& sizes) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  std::size_t at = 0;
  int rows = 25;
  for (const auto& [offset, newRows] : sizes) {
    const std::size_t upTo = std::min(offset, sent.size());
    if (upTo > at) vterm_input_write(vt, sent.data() + at, upTo - at);
    at = std::max(at, upTo);
    vterm_set_size(vt, newRows, 80);
    rows = newRows;
  }
  if (sent.size() > at) vterm_input_write(vt, sent.data() + at, sent.size() - at);
  std::vector<std::string> shown(rows);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < 80; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      const uint32_t ch = cell.chars[0];
      shown[row].push_back(ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?');
    }
  }
  vterm_free(vt);
  return shown;
}

// The door started by hand on its terminal, which the sysop makes 80x24 and
// then 80x25 again while the door waits: the door wakes at each resize and
// draws its whole screen again, the status line back on the bottom rows;
// and it tells the sysop once that 80x24 does not show row 25.
TEST_F(SysopTerminal, AResizeRedrawsEverythingAndTooSmallIsToldOnce) {
  MakeNode({"--step", "30000", "--hold", "30000"});
  std::string record = node.ReadFile("EXITINFO.BBS");
  record[kStatusPage] = 1;
  node.WriteFile("EXITINFO.BBS", record);
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(node.path().c_str()) != 0) _exit(126);
    ExecWith({node / "dravik"}, {{"TERM", "xterm"}, {"PATH", "/usr/bin:/bin"}});
  }
  ASSERT_GT(pid, 0);
  Collector shown{master};
  ASSERT_TRUE(WaitForShown(shown, 25, 80, 24, "Security: 100"));
  // The first step of the first line: the door is in its long wait.
  ASSERT_TRUE(WaitForShown(shown, 25, 80, -1, firstLine));

  const std::size_t smaller = shown.Text().size();
  ASSERT_TRUE(SetSize(master, 24, 80));
  // Drawn again at once, though the door is in the middle of a long wait.
  EXPECT_TRUE(shown.WaitUntil([&](const std::string& sent) {
    return sent.find("Demo Caller", smaller) != std::string::npos;
  })) << "no redraw after the resize to 80x24";
  const std::size_t larger = shown.Text().size();
  ASSERT_TRUE(SetSize(master, 25, 80));
  std::vector<std::string> rows;
  const bool back = shown.WaitUntil([&](const std::string& sent) {
    if (sent.find("Security: 100", larger) == std::string::npos) return false;
    rows = ShownWithResizes(sent, {{smaller, 24}, {larger, 25}});
    return rows[23].starts_with("Demo Caller") && rows[24].starts_with("Security: 100");
  });
  EXPECT_TRUE(back) << "row 24: " << (rows.empty() ? "" : rows[23])
                    << "\nrow 25: " << (rows.empty() ? "" : rows[24]);

  ASSERT_EQ(write(master, kAltQ, 2), 2);
  EXPECT_EQ(WaitForExit(pid, std::chrono::seconds(20)), 0);
  const std::string notice =
      "The sysop's terminal is 80x24, smaller than the door's 80x25 screen: row 25 (the "
      "status line's second row) not shown";
  // Held while the door draws on the terminal, written after it.
  EXPECT_TRUE(shown.WaitFor(notice)) << shown.Text();
  shown.Stop();
  close(master);
  const std::string text = shown.Text();
  EXPECT_EQ(text.find(notice), text.rfind(notice)) << "told once";
}

}  // namespace
}  // namespace moki::e2e
#endif
