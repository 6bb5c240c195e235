// The built door with a caller in each character set: CP437 as it is, UTF-8
// both ways (on a listen line and on standard input and output), and auto,
// where a libvterm terminal on a connect-back socket answers the question as
// a UTF-8 terminal or as one that takes a column a byte, or a caller stays
// silent; a key typed before the answer still ends the show. And a
// connect-back line with nothing listening.
#include <gtest/gtest.h>
#include <pty.h>

#include "e2e/collector.h"
#include "e2e/connect.h"
#include "e2e/door_node.h"
#include "e2e/vterm_caller.h"
#include "e2e/vterm_screen.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

// The show's first line: shades and an accented letter of code page 437.
const std::string kCp437Line = "\xb0\xb1\xb2 caf\x82";
const std::string kUtf8Line = "░▒▓ café";
const std::string kExitKeyUtf8 = "é";
const std::string kExitKeyCp437 = "\x82";

class CallerCharsetE2e : public DoorNodeTest {
 protected:
  // A show long enough that only the exit key (é) ends it in time.
  void MakeShow() {
    platform_tests::ScratchDir texts;
    std::string show;
    for (int i = 0; i < 400; ++i) show += kCp437Line + " " + std::to_string(i) + "\r\n";
    texts.WriteFile("show.txt", show);
    MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "10", "--hold", "40",
              "--exit-key", kExitKeyCp437, "--text", texts.path() + "/show.txt"});
  }
  static std::map<std::string, std::string> Environment(const std::string& line,
                                                        const std::string& charset) {
    std::map<std::string, std::string> env = {
        {"MOKI_CONSOLE", "none"}, {"MOKI_COM1", line}, {"PATH", "/usr/bin:/bin"}};
    if (!charset.empty()) env["MOKI_CHARSET"] = charset;
    return env;
  }
  std::string Log() { return node.ReadFile("RA1.LOG"); }

  static constexpr auto kShortOfTheShow = std::chrono::seconds(15);
};

// A listen line's caller is asked unless the sysop sets the character set,
// in the environment or in moki.ini (written as a sysop would write it).
TEST_F(CallerCharsetE2e, ListenLineCallerInCp437AndInUtf8) {
  MakeShow();
  struct {
    std::string charset;
    std::string iniCharset;  // moki.ini's charset line, empty for none
    std::string key;
    std::string shown;
    std::string notShown;
    bool asked;
  } const cases[] = {
      {"cp437", "", kExitKeyCp437, kCp437Line, "\xe2\x96\x91", false},
      {"utf8", "", kExitKeyUtf8, kUtf8Line, "\xb0\xb1\xb2", false},
      {"", "charset = UTF-8", kExitKeyUtf8, kUtf8Line, "\xb0\xb1\xb2", false},
      // Unset: auto; this caller does not answer, so CP437.
      {"", "", kExitKeyCp437, kCp437Line, "\xe2\x96\x91", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset + "/" + c.iniCharset);
    std::filesystem::remove(node / "moki.ini");
    if (!c.iniCharset.empty()) node.WriteFile("moki.ini", c.iniCharset + "\n");
    testkit::LoopbackListener line;
    DoorProcess door(node.path(), {node / "dravik"}, Environment(line.Setting(), c.charset),
                     {line.Descriptor()});
    const int caller = CallerOf(line);
    ASSERT_GE(caller, 0);
    Collector received(caller);
    ASSERT_TRUE(received.WaitFor(c.shown)) << c.charset << ": " << received.Text();
    serial_tests::WriteAll(caller, c.key);
    EXPECT_EQ(door.Wait(kShortOfTheShow), 0) << door.Stderr();
    received.Stop();
    const std::string text = received.Text();
    EXPECT_EQ(text.find(c.notShown), std::string::npos) << c.charset;
    EXPECT_EQ(text.find("\x1b[6n") != std::string::npos, c.asked);
    EXPECT_EQ(door.Stderr().find("charset"), std::string::npos) << door.Stderr();
    close(caller);
    ExpectWrittenBack();
  }
}

// A connect-back line's BBS translates for each caller: unset, the door
// sends CP437 and asks nothing.
TEST_F(CallerCharsetE2e, ConnectBackLineKeepsCp437UnlessSet) {
  MakeShow();
  serial_tests::TestListener bbs;
  DoorProcess door(node.path(), {node / "dravik"},
                   Environment("connect:127.0.0.1:" + std::to_string(bbs.port) + ":raw", ""));
  const int caller = bbs.Accept();
  ASSERT_GE(caller, 0);
  Collector received(caller);
  ASSERT_TRUE(received.WaitFor(kCp437Line)) << received.Text();
  serial_tests::WriteAll(caller, kExitKeyCp437);
  EXPECT_EQ(door.Wait(kShortOfTheShow), 0) << door.Stderr();
  received.Stop();
  EXPECT_EQ(received.Text().find("\x1b[6n"), std::string::npos);
  close(caller);
}

TEST_F(CallerCharsetE2e, AutoAsksTheTerminalOnAConnectBackLine) {
  MakeShow();
  enum class Terminal { kUtf8, kByteAColumn, kSilent };
  struct {
    Terminal terminal;
    std::string key;
    std::string shown;
    std::string logged;
  } const cases[] = {
      {Terminal::kUtf8, kExitKeyUtf8, kUtf8Line, "Caller's terminal: UTF-8"},
      {Terminal::kByteAColumn, kExitKeyCp437, kCp437Line,
       "Caller's terminal: CP437 (a column a byte)"},
      {Terminal::kSilent, kExitKeyCp437, kCp437Line,
       "Caller's terminal: CP437 (no answer to the cursor-position request)"},
  };
  for (const auto& c : cases) {
    node.WriteFile("RA1.LOG", "");
    serial_tests::TestListener bbs;
    DoorProcess door(node.path(), {node / "dravik"},
                     Environment("connect:127.0.0.1:" + std::to_string(bbs.port) + ":raw", "auto"));
    const int caller = bbs.Accept();
    ASSERT_GE(caller, 0);
    // Typed at once, before the terminal is even asked.
    serial_tests::WriteAll(caller, c.key);
    std::string text;
    if (c.terminal == Terminal::kSilent) {
      Collector received(caller);
      EXPECT_TRUE(received.WaitFor(c.shown)) << received.Text();
      EXPECT_EQ(door.Wait(kShortOfTheShow), 0) << door.Stderr();
      text = received.Text();
    } else {
      VtermCaller terminal(caller, c.terminal == Terminal::kUtf8);
      EXPECT_TRUE(terminal.WaitFor(c.shown)) << terminal.Text();
      EXPECT_EQ(door.Wait(kShortOfTheShow), 0) << door.Stderr();
      text = terminal.Text();
    }
    EXPECT_EQ(text.rfind("\r\xef\xbf\xae\x1b[6n", 0), 0u) << "asked first";
    const std::string log = Log();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(log.find("Caller's terminal"), log.rfind("Caller's terminal")) << "logged once";
    close(caller);
  }
}

TEST_F(CallerCharsetE2e, ConnectBackWithNothingListeningSaysSo) {
  MakeShow();
  const std::string line = "connect:127.0.0.1:" + std::to_string(serial_tests::FreeTcpPort());
  DoorProcess door(node.path(), {node / "dravik"}, Environment(line, "utf8"));
  EXPECT_EQ(door.Wait(kShortOfTheShow), 69);  // the line cannot be opened
  const std::string said = door.Stderr();
  EXPECT_NE(said.find("Unable to initialize fossil driver!!"), std::string::npos) << said;
  EXPECT_NE(said.find("MOKI_COM1=" + line + ": connection refused"), std::string::npos) << said;
}

// A line with control bytes the PC shows as glyphs: a UTF-8 caller gets the
// glyphs, each a column as on the local screen, so the fade's moves from
// one step's end back to the line's start land where the line began.
TEST_F(CallerCharsetE2e, ControlGlyphsKeepTheFadesMovesRightForAUtf8Caller) {
  platform_tests::ScratchDir texts;
  // None of them a text code (^A, ^F, ^G, ^K, ^L, ^W, ^X).
  const std::string line = "\x02 smile \x10 arrow \x7f house \x13\x1e";
  texts.WriteFile("show.txt", line + "\r\n");
  MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "10", "--hold", "40", "--text",
            texts.path() + "/show.txt"});
  // A raw line, so the terminal is fed nothing but the door's text.
  serial_tests::TestListener bbs;
  DoorProcess door(node.path(), {node / "dravik"},
                   Environment("connect:127.0.0.1:" + std::to_string(bbs.port) + ":raw", "utf8"));
  const int caller = bbs.Accept();
  ASSERT_GE(caller, 0);
  Collector received(caller);
  // All six steps of the line, and what the caller's terminal shows then.
  const std::string sent = "☻ smile ► arrow ⌂ house ‼▲";
  std::string sixSteps;
  ASSERT_TRUE(received.WaitUntil([&](const std::string& text) {
    size_t at = 0;
    for (int step = 0; step < 6; ++step) {
      at = text.find(sent, at);
      if (at == std::string::npos) return false;
      at += sent.size();
    }
    sixSteps = text.substr(0, at);
    return true;
  })) << received.Text();
  const int column = 40 - static_cast<int>((line.size() + 1) / 2);
  std::string expected = std::string(column - 1, ' ') + "? smile ? arrow ? house ??";
  expected.resize(80, ' ');
  EXPECT_EQ(ShownRow(sixSteps, 11), expected);
  EXPECT_EQ(door.Wait(kShortOfTheShow), 0) << door.Stderr();
  close(caller);
}

TEST_F(CallerCharsetE2e, StdioCallerInUtf8) {
  MakeShow();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(node.path().c_str()) != 0) _exit(126);
    ExecWith({node / "dravik"}, Environment("stdio", "utf8"));
  }
  ASSERT_GT(pid, 0);
  Collector caller(master);
  EXPECT_TRUE(caller.WaitFor(kUtf8Line)) << caller.Text();
  serial_tests::WriteAll(master, kExitKeyUtf8);
  EXPECT_EQ(WaitForExit(pid, kShortOfTheShow), 0);
  caller.Stop();
  EXPECT_EQ(caller.Text().find("\xb0\xb1\xb2"), std::string::npos);
  close(master);
}

}  // namespace
}  // namespace moki::e2e
